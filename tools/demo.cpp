// The main job: a driver loader's first steps against the store. Creates the store through the
// object runtime, prints what it says about itself and where its files are, and asks it for a
// logical name.
//
// Unless CORVANE_REGISTRY is set, the program works on a registry file of its own in a scratch
// folder, with the master store and data folder set in both registry views.
#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;

std::string DescribeFailure(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return std::string(code);
  Bstr description;
  info->GetDescription(description.put());
  return std::string(code) + " \"" + description.utf8() + "\"";
}

void PrintText(const char* label, IZelConfigStore* store, HRESULT (IZelConfigStore::*getter)(BSTR*)) {
  Bstr value;
  const HRESULT hr = (store->*getter)(value.put());
  if (SUCCEEDED(hr)) {
    std::printf("%-26s %s\n", label, value.utf8().c_str());
  } else {
    std::printf("%-26s failed: %s\n", label, DescribeFailure(hr).c_str());
  }
}

void SetBothViews(const char* key, const char* name, const std::string& value) {
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
      continue;
    RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
  }
}

// A registry and data folder of the demo's own, so the demo never touches the machine's settings.
std::filesystem::path PrepareScratchRegistry() {
  char pattern[] = "/tmp/corvane-demo-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  setenv("CORVANE_REGISTRY", (folder / "registry.txt").c_str(), 1);
  std::filesystem::create_directories(folder / "data");
  SetBothViews("SOFTWARE\\ZEL", "ZelDataDir", (folder / "data").string());
  SetBothViews("SOFTWARE\\ZEL\\CONFIGURATIONSERVER", "MasterStore", (folder / "data" / "master.xml").string());
  return folder;
}

}  // namespace

int main() {
  std::filesystem::path scratch;
  if (!getenv("CORVANE_REGISTRY")) {
    scratch = PrepareScratchRegistry();
    std::printf("registry file              %s\n", getenv("CORVANE_REGISTRY"));
  }

  ComPtr<IZelConfigStore> store;
  HRESULT hr = CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                                store.put_void());
  if (FAILED(hr)) {
    std::printf("creating the store failed: %s\n", DescribeFailure(hr).c_str());
    return 1;
  }
  if (!scratch.empty() && !getenv("CORVANEDEFAULT")) {
    Bstr processDefault = Bstr::FromUtf8((scratch / "process-default.xml").string());
    store->put_ProcessDefaultLocation(processDefault.get());
  }

  PrintText("Name", store.get(), &IZelConfigStore::get_Name);
  PrintText("Vendor", store.get(), &IZelConfigStore::get_Vendor);
  PrintText("Revision", store.get(), &IZelConfigStore::get_Revision);
  LONG major = 0;
  LONG minor = 0;
  store->get_SpecificationMajorVersion(&major);
  store->get_SpecificationMinorVersion(&minor);
  std::printf("%-26s %d.%d\n", "Specification version", major, minor);
  PrintText("Master location", store.get(), &IZelConfigStore::get_MasterLocation);
  PrintText("Process-default location", store.get(), &IZelConfigStore::get_ProcessDefaultLocation);

  Bstr logicalName(u"DMM1");
  ComPtr<IZelSession> session;
  hr = store->GetSession(logicalName.get(), session.put());
  if (SUCCEEDED(hr)) {
    Bstr name;
    session->get_Name(name.put());
    std::printf("%-26s session %s\n", "GetSession(\"DMM1\")", name.utf8().c_str());
  } else {
    std::printf("%-26s failed: %s\n", "GetSession(\"DMM1\")", DescribeFailure(hr).c_str());
  }

  store.reset();
  if (!scratch.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  }
  return 0;
}
