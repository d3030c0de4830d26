// The main job: composes the documented error descriptions through the library and prints them.
#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <cstdio>

#include "store/error_reporting.h"

namespace {

void PrintRecord(const char* call) {
  cvplat::ComPtr<IErrorInfo> info;
  std::printf("%s\n", call);
  if (GetErrorInfo(0, info.put()) != S_OK || !info) {
    std::puts("  (no error record)");
    return;
  }
  cvplat::Bstr source;
  cvplat::Bstr description;
  info->GetSource(source.put());
  info->GetDescription(description.put());
  std::printf("  source:      [%s]\n  description: [%s]\n", source.utf8().c_str(),
              description.utf8().c_str());
}

}  // namespace

int main() {
  using namespace corvane;
  ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_POINTER, u"get_Name");
  PrintRecord("ReportError(ZelConfigStore, INVALID_POINTER, get_Name)");
  ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_SESSION_NOT_FOUND, u"Session", u"DMM1");
  PrintRecord("ReportError(ZelConfigStore, SESSION_NOT_FOUND, Session, DMM1)");
  ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_MASTER_REGISTRY_CONFLICT, u"get_MasterLocation");
  PrintRecord("ReportError(ZelConfigStore, MASTER_REGISTRY_CONFLICT, get_MasterLocation)");
  ReportLoadError(CLSID_ZelHardwareAssetCollection, E_ZELCONFIG_REFERENCE_NOT_FOUND,
                  u"ZelHardwareAsset", 12);
  PrintRecord("ReportLoadError(ZelHardwareAssetCollection, REFERENCE_NOT_FOUND, ZelHardwareAsset, 12)");
  ReportLoadError(CLSID_ZelHardwareAssetCollection, E_ZELCONFIG_UNEXPECTED, u"ZelHardwareAsset", 0);
  PrintRecord("ReportLoadError(ZelHardwareAssetCollection, UNEXPECTED, ZelHardwareAsset, 0)");
  return 0;
}
