// register and unregister: load a library that serves classes and call its registration entry
// point, as the platform's registration tool does.
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/registry_settings.h"

#include <corvane/corvane.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace corvane_cli {
namespace {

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
  const std::string library = named.empty() ? CorvaneLibrary() : named;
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
