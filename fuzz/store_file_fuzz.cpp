// The store-file reader. A file Deserialize accepts is saved again, and that saved file reads
// back to a store that saves to the very same bytes; a file it refuses is reported as a failed
// Deserialize with a description.
#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/errorinfo.h>
#include <platform/registry.h>
#include <platform/runtime.h>
#include <platform/text.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_support.h"

using cvplat::Bstr;
using cvplat::ComPtr;
using fuzz_support::Check;

namespace {

namespace fs = std::filesystem;

// The registry names a data folder holding the shipped schema, in both views.
void SetUpOnce() {
  const fs::path folder = fuzz_support::ScratchFolder();
  setenv("CORVANE_REGISTRY", (folder / "registry.txt").c_str(), 1);
  fs::create_directories(folder / "data");
  fs::copy_file(fs::path(CORVANE_SOURCE_DIR) / "data" / "ZelConfigurationStore_1-6.xsd",
                folder / "data" / "ZelConfigurationStore_1-6.xsd",
                fs::copy_options::overwrite_existing);
  const std::string data = (folder / "data").string();
  for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY key = nullptr;
    Check(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, nullptr, 0, KEY_WRITE | view,
                          nullptr, &key, nullptr) == ERROR_SUCCESS,
          "registry key not created");
    Check(RegSetValueExA(key, "ZelDataDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS,
          "data folder not registered");
    RegCloseKey(key);
  }
}

ComPtr<IZelConfigStore> NewStore() {
  ComPtr<IZelConfigStore> store;
  Check(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                         store.put_void()) == S_OK,
        "no store");
  return store;
}

Bstr PathText(const fs::path& file) {
  return Bstr(cvplat::ToUtf16(file.string()));
}

std::string TakeDescription() {
  IErrorInfo* record = nullptr;
  if (GetErrorInfo(0, &record) != S_OK || record == nullptr) return {};
  BSTR text = nullptr;
  record->GetDescription(&text);
  record->Release();
  const std::string description = text ? cvplat::ToUtf8(std::u16string_view(text, SysStringLen(text))) : "";
  SysFreeString(text);
  return description;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (SetUpOnce(), true);
  static_cast<void>(ready);
  const fs::path folder = fuzz_support::ScratchFolder();
  const fs::path input = folder / "input.xml";
  fuzz_support::WriteFile(input, std::string_view(reinterpret_cast<const char*>(data), size));

  ComPtr<IZelConfigStore> store = NewStore();
  const HRESULT read = store->Deserialize(PathText(input).get());
  if (FAILED(read)) {
    const std::string description = TakeDescription();
    if (description.find(": Deserialize failed.  ") == std::string::npos) {
      std::fprintf(stderr, "status %08x, description \"%s\"\n", static_cast<unsigned>(read),
                   description.c_str());
      fuzz_support::Fail("a refused file gives no Deserialize failure description");
    }
    return 0;
  }
  const fs::path first = folder / "first.xml";
  const fs::path second = folder / "second.xml";
  Check(store->Serialize(PathText(first).get()) == S_OK, "an accepted store cannot be saved");
  // Read back from the same path, since a saved store names the file it was read from.
  fs::copy_file(first, input, fs::copy_options::overwrite_existing);
  ComPtr<IZelConfigStore> again = NewStore();
  Check(again->Deserialize(PathText(input).get()) == S_OK, "a saved store cannot be read back");
  Check(again->Serialize(PathText(second).get()) == S_OK, "a store read back cannot be saved");
  Check(fuzz_support::ReadFile(first) == fuzz_support::ReadFile(second),
        "a saved store does not read back to the same file");
  return 0;
}
