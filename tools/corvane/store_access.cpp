#include "tools/corvane/store_access.h"

#include "tools/corvane/failure.h"
#include <corvane/interface_traits.h>
#include <corvane/store_edit.h>
#include <platform/bstr_string.h>

#include <cstdlib>
#include <filesystem>

namespace corvane_cli {

using cvplat::Bstr;

// By its ProgID, as any client would: the runtime knows it from the library this tool runs
// with, or from the registry once the library is registered.
ComPtr<IZelConfigStore> CreateStore() {
  CLSID clsid{};
  Check(CLSIDFromProgID(u"Corvane.ZelConfigStore", &clsid), "the configuration store's class is not known");
  ComPtr<IZelConfigStore> store;
  Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore, store.put_void()),
        "cannot create the configuration store");
  return store;
}

std::string ChooseStoreFile(const std::string& named) {
  if (!named.empty()) return named;
  const char* processDefault = std::getenv("CORVANEDEFAULT");
  if (processDefault && *processDefault) return processDefault;
  ComPtr<IZelConfigStore> store = CreateStore();
  Bstr master;
  Check(store->get_MasterLocation(master.put()), "no store file named (--store) and no master store");
  return master.utf8();
}

std::string StoreFileSource(const std::string& named) {
  if (!named.empty()) return "--store";
  const char* processDefault = std::getenv("CORVANEDEFAULT");
  if (processDefault && *processDefault) return "CORVANEDEFAULT";
  return "master store";
}

ComPtr<IZelConfigStore> ReadStore(const std::string& file) {
  ComPtr<IZelConfigStore> store = CreateStore();
  Check(store->Deserialize(Bstr::FromUtf8(file).get()), "cannot read the store file " + file);
  return store;
}

// The library's edit holds the file's lock from the read to the save, and refuses to save over a
// change made meanwhile by a writer that did not take the lock.
std::string EditStore(const std::string& file, const std::function<std::string(IZelConfigStore*)>& change,
                      bool dryRun) {
  corvane::StoreEdit edit(file);
  Check(edit.status(), "cannot read the store file " + file);
  ComPtr<IZelConfigStore> store;
  Check(edit.Store(store.put()), "cannot read the store file " + file);
  std::string done = change(store.get());
  // An edit closed without its commit writes nothing.
  if (dryRun) return done + "dry run: nothing was written to " + file + "\n";
  Check(edit.Commit(), "cannot save the store file " + file);
  return done;
}

std::string ShippedSchemaFile() {
  namespace fs = std::filesystem;
  std::error_code error;
  // Installed beside the tool (PREFIX/bin and PREFIX/share/corvane), wherever PREFIX is.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path beside = self.parent_path().parent_path() / "share" / "corvane" / kSchemaFileName;
    if (fs::is_regular_file(beside, error)) return beside.string();
  }
  for (const char* candidate : {CORVANE_INSTALLED_SCHEMA, CORVANE_SOURCE_SCHEMA})
    if (fs::is_regular_file(candidate, error)) return candidate;
  throw CommandFailure(std::string("cannot find the schema that comes with corvane (") + kSchemaFileName + ")");
}

}  // namespace corvane_cli
