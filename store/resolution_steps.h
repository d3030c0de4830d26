// The two steps of resolving a name in a store in memory, apart, so that building the resolve
// index can describe each session once however many names lead to it.
#pragma once

#include <corvane/resolve.h>
#include <platform/com_ptr.h>

namespace corvane::resolution {

// The session name leads to, GetDriverSession first and then GetSession, and whether a logical
// name of that name leads to that very session. On failure the record GetSession left is on the
// thread.
HRESULT FindSession(IZelConfigStore* store, BSTR name, cvplat::ComPtr<IZelSession>* session,
                    Resolution::Route* route);

// Everything of the answer but the name asked and the route.
HRESULT DescribeSession(IZelSession* session, Resolution* answer);

}  // namespace corvane::resolution
