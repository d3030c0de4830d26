// The store-file reader. A file Deserialize accepts is saved again, and that saved file reads
// back to a store that saves to the very same bytes; a file it refuses is reported as a failed
// Deserialize with a description.
//
// Compiling the schema costs far more than reading a small file, and a store compiles it on its
// first read. So the target compiles the schema once, checks each input against it itself and
// hands it to every store it makes: a file the schema refuses goes to one store kept for the whole
// run, which every read has failed before it changed anything (only a read that succeeds uses a
// store up); a file the schema accepts goes to new stores, as a client's file would.
#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/errorinfo.h>
#include <platform/registry.h>
#include <platform/runtime.h>
#include <platform/text.h>
#include <platform/xml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "store/config_store.h"

using cvplat::Bstr;
using cvplat::ComPtr;
using fuzz_support::Check;

namespace {

namespace fs = std::filesystem;

constexpr const char* kSchemaFile = "ZelConfigurationStore_1-6.xsd";

// The registry names a data folder holding the shipped schema, in both views.
void SetUpDataFolder() {
  const fs::path folder = fuzz_support::ScratchFolder();
  setenv("CORVANE_REGISTRY", (folder / "registry.txt").c_str(), 1);
  fs::create_directories(folder / "data");
  fs::copy_file(fs::path(CORVANE_SOURCE_DIR) / "data" / kSchemaFile, folder / "data" / kSchemaFile,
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

// A new store; given a schema, it uses that one instead of compiling its own on the first read.
ComPtr<IZelConfigStore> NewStore(const std::shared_ptr<const cvplat::xml::Schema>& schema = nullptr) {
  ComPtr<IZelConfigStore> store;
  Check(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                         store.put_void()) == S_OK,
        "no store");
  if (schema) {
    auto* impl = cvplat::FacetOf<corvane::ZelConfigStore>(store.get());
    Check(impl != nullptr, "the store is not the library's own");
    impl->AttachSchema(schema);
  }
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

// A failed read must say so, and say why when the reason is known.
void CheckRefusal(HRESULT read, const std::string& reason) {
  const std::string description = TakeDescription();
  const bool described = description.find(": Deserialize failed.  ") != std::string::npos;
  // The reason travels as UTF-16 in the record, so it is compared after the same round trip.
  const bool explained = reason.empty() || description.find(cvplat::ToUtf8(cvplat::ToUtf16(reason))) != std::string::npos;
  if (described && explained) return;
  std::fprintf(stderr, "status %08x, description \"%s\", reason \"%s\"\n", static_cast<unsigned>(read),
               description.c_str(), reason.c_str());
  fuzz_support::Fail(described ? "a refused file's description lacks the reason it was refused"
                               : "a refused file gives no Deserialize failure description");
}

// What every input shares; never destroyed, as libFuzzer may end the process at any point.
struct Fixture {
  std::shared_ptr<const cvplat::xml::Schema> schema;
  ComPtr<IZelConfigStore> refusing;  // every read it was given failed, so it reads again
};

const Fixture& TheFixture() {
  static const Fixture* const fixture = [] {
    SetUpDataFolder();
    auto* made = new Fixture;
    std::string reason;
    made->schema = cvplat::xml::Schema::Load((fuzz_support::ScratchFolder() / "data" / kSchemaFile).string(), &reason);
    if (!made->schema) std::fprintf(stderr, "%s\n", reason.c_str());
    Check(made->schema != nullptr, "the shipped schema cannot be compiled");
    // A read of a file that is not there compiles the store's schema, then fails.
    made->refusing = NewStore();
    const HRESULT read = made->refusing->Deserialize(PathText(fuzz_support::ScratchFolder() / "absent.xml").get());
    Check(FAILED(read), "a file that does not exist was read");
    TakeDescription();
    return made;
  }();
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fixture& fixture = TheFixture();
  const fs::path folder = fuzz_support::ScratchFolder();
  const fs::path input = folder / "input.xml";
  fuzz_support::WriteFile(input, std::string_view(reinterpret_cast<const char*>(data), size));

  std::string reason;
  const cvplat::xml::Document document = cvplat::xml::Load(input.string(), &reason);
  if (!document || !fixture.schema->Validate(document, &reason)) {
    const HRESULT read = fixture.refusing->Deserialize(PathText(input).get());
    if (SUCCEEDED(read)) {
      std::fprintf(stderr, "reason \"%s\"\n", reason.c_str());
      fuzz_support::Fail("the store read a file its reader or schema refuses");
    }
    CheckRefusal(read, reason);
    return 0;
  }

  ComPtr<IZelConfigStore> store = NewStore(fixture.schema);
  const HRESULT read = store->Deserialize(PathText(input).get());
  if (FAILED(read)) {
    CheckRefusal(read, {});
    return 0;
  }
  const fs::path first = folder / "first.xml";
  const fs::path second = folder / "second.xml";
  if (store->Serialize(PathText(first).get()) != S_OK) {
    std::fprintf(stderr, "%s\n", TakeDescription().c_str());
    fuzz_support::Fail("an accepted store cannot be saved");
  }
  // Read back from the same path, since a saved store names the file it was read from.
  fs::copy_file(first, input, fs::copy_options::overwrite_existing);
  ComPtr<IZelConfigStore> again = NewStore(fixture.schema);
  if (again->Deserialize(PathText(input).get()) != S_OK) {
    std::fprintf(stderr, "%s\n", TakeDescription().c_str());
    fuzz_support::Fail("a saved store cannot be read back");
  }
  Check(again->Serialize(PathText(second).get()) == S_OK, "a store read back cannot be saved");
  Check(fuzz_support::ReadFile(first) == fuzz_support::ReadFile(second),
        "a saved store does not read back to the same file");
  return 0;
}
