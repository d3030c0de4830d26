// The library's classes: name, identity, primary interface and factory. The one table serves
// creation, ProgIDs (the source of error records) and registration.
#pragma once

#include <platform/automation.h>
#include <platform/runtime.h>

#include <span>
#include <string>

namespace corvane {

struct ClassInfo {
  const char* name;                // e.g. "ZelHardwareAsset"
  const CLSID* clsid;
  const IID* primaryIid;
  cvplat::CreateFunction create;
  std::span<const cvplat::DispMember> (*dispatchTable)();  // what late-bound callers reach
};

std::span<const ClassInfo> Classes();
const ClassInfo* FindClass(REFCLSID clsid);
// "Corvane." + name + ".1" and "Corvane." + name.
std::string VersionedProgId(const ClassInfo& info);
std::string VersionIndependentProgId(const ClassInfo& info);

}  // namespace corvane
