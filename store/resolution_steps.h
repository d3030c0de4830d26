// The two steps of resolving a name in a store in memory, apart, so that building the resolve
// index can describe each session once however many names lead to it.
#pragma once

#include <corvane/resolve.h>
#include <platform/com_ptr.h>

#include <map>
#include <set>
#include <string>

namespace corvane::resolution {

// The session name leads to, GetDriverSession first and then GetSession, and whether a logical
// name of that name leads to that very session. On failure the record GetSession left is on the
// thread.
HRESULT FindSession(IZelConfigStore* store, BSTR name, cvplat::ComPtr<IZelSession>* session,
                    Resolution::Route* route);

// What a session's description takes from its software module. Many sessions share a module, so
// a caller that describes many sessions keeps these by the module's identity and each module is
// walked once; the modules must stay alive (and unchanged) while the descriptions are kept.
struct ModuleFacts {
  ResolvedModule module;
  std::set<std::string> physicalNames;  // nested ones too: what a virtual name may map to
};
using KnownModules = std::map<const IUnknown*, ModuleFacts>;

// Everything of the answer but the name asked and the route. known, when given, is looked in
// before a module is walked and keeps what a walk found.
HRESULT DescribeSession(IZelSession* session, Resolution* answer, KnownModules* known = nullptr);

}  // namespace corvane::resolution
