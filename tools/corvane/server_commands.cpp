// register and unregister: load a library that serves classes and call its registration entry
// point, as the platform's registration tool does.
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/registry_settings.h"

#include <corvane/corvane.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>

namespace corvane_cli {
namespace {

// The library this tool itself runs with: the installed one, for an installed tool. (Asked of
// the loader by name: the anchor variable the tool refers to is copied into the tool itself.)
std::string OwnLibrary() {
  void* handle = dlopen("libcorvane.so.1", RTLD_NOW | RTLD_NOLOAD);
  link_map* map = nullptr;
  std::string path;
  if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
    char resolved[4096];
    path = realpath(map->l_name, resolved) ? resolved : map->l_name;
  }
  if (handle) dlclose(handle);
  if (path.empty()) throw CommandFailure("cannot tell where the corvane library is; name it");
  return path;
}

std::string StatusText(HRESULT hr) {
  char text[96];
  if ((static_cast<unsigned>(hr) & 0xFFFF0000u) == 0x80070000u) {
    std::snprintf(text, sizeof text, "status 0x%08X (system error %u)", static_cast<unsigned>(hr),
                  static_cast<unsigned>(hr) & 0xFFFFu);
  } else {
    std::snprintf(text, sizeof text, "status 0x%08X", static_cast<unsigned>(hr));
  }
  return text;
}

int CallEntry(const std::string& named, const char* entry, const char* done) {
  const std::string library = named.empty() ? OwnLibrary() : named;
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw CommandFailure("cannot load " + library + ": " + dlerror());
  using Entry = HRESULT (*)();
  auto call = reinterpret_cast<Entry>(dlsym(handle, entry));
  if (!call) {
    dlclose(handle);
    throw CommandFailure(library + " has no entry point " + entry + "; it is not a library that serves classes");
  }
  const HRESULT hr = call();
  // The library stays loaded: its classes may already be in use by this process.
  if (FAILED(hr))
    throw CommandFailure(std::string(entry) + " of " + library + " failed with " + StatusText(hr) +
                         " (registry file " + RegistryFile() + ")");
  Print(std::string(done) + " " + library + " in the registry file " + RegistryFile() + "\n");
  return kSuccess;
}

}  // namespace

int RunRegister(const std::string& library) { return CallEntry(library, "DllRegisterServer", "registered"); }
int RunUnregister(const std::string& library) { return CallEntry(library, "DllUnregisterServer", "unregistered"); }

}  // namespace corvane_cli
