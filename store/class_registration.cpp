// Makes the library's classes known to the object runtime while the library is loaded, so
// clients create them without registry entries.
#include "store/class_table.h"

namespace corvane {
namespace {

struct ClassRegistrar {
  ClassRegistrar() {
    for (const ClassInfo& info : Classes()) {
      const std::string progId = VersionedProgId(info);
      const std::string independent = VersionIndependentProgId(info);
      cvplat::RegisterClass({*info.clsid, progId.c_str(), independent.c_str(), info.create});
    }
  }
  ~ClassRegistrar() {
    for (const ClassInfo& info : Classes()) cvplat::UnregisterClass(*info.clsid);
  }
};

const ClassRegistrar g_registrar;

}  // namespace

std::string VersionedProgId(const ClassInfo& info) {
  return std::string("Corvane.") + info.name + ".1";
}

std::string VersionIndependentProgId(const ClassInfo& info) {
  return std::string("Corvane.") + info.name;
}

const ClassInfo* FindClass(REFCLSID clsid) {
  for (const ClassInfo& info : Classes()) {
    if (IsEqualCLSID(*info.clsid, clsid)) return &info;
  }
  return nullptr;
}

}  // namespace corvane

extern "C" const int corvane_library_anchor = 1;
