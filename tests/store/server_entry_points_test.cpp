// The library as an in-process server: its registry entries, its class factories and its lock
// count. These tests link the library's objects, so the "library" registered is this program.
#include <gtest/gtest.h>

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/com_ptr.h>
#include <platform/file_version_info.h>
#include <platform/guid.h>
#include <platform/type_library_model.h>
#include <platform/version.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "store/class_table.h"
#include "store/server_exports.h"
#include "store/type_library_description.h"
#include "support/scratch_registry.h"

namespace {

using cvplat::ComPtr;

// A string value under HKEY_CLASSES_ROOT in one view; nullopt when the key or value is missing.
std::optional<std::string> ReadClassesValue(REGSAM view, const std::string& key, const char* name = nullptr) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return std::nullopt;
  char buffer[1024] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  const LONG status = RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(buffer);
}

bool KeyExists(REGSAM view, const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

std::string SelfPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, n > 0 ? static_cast<size_t>(n) : 0);
}

struct Expected {
  REGSAM view;
  std::string key;
  const char* name;
  std::string value;
};

// Every key and value registration writes for one class.
std::vector<Expected> EntriesOf(const corvane::ClassInfo& info) {
  const std::string name = info.name;
  const std::string description = name + " Class";
  const std::string clsid = cvplat::GuidToString(*info.clsid);
  const std::string versioned = "Corvane." + name + ".1";
  const std::string independent = "Corvane." + name;
  std::vector<Expected> entries;
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    entries.push_back({view, versioned, nullptr, description});
    entries.push_back({view, versioned + "\\CLSID", nullptr, clsid});
    entries.push_back({view, independent, nullptr, description});
    entries.push_back({view, independent + "\\CLSID", nullptr, clsid});
    entries.push_back({view, independent + "\\CurVer", nullptr, versioned});
  }
  const std::string classKey = "CLSID\\" + clsid;
  entries.push_back({KEY_WOW64_64KEY, classKey, nullptr, description});
  entries.push_back({KEY_WOW64_64KEY, classKey + "\\ProgID", nullptr, versioned});
  entries.push_back({KEY_WOW64_64KEY, classKey + "\\VersionIndependentProgID", nullptr, independent});
  entries.push_back({KEY_WOW64_64KEY, classKey + "\\InprocServer32", nullptr, SelfPath()});
  entries.push_back({KEY_WOW64_64KEY, classKey + "\\InprocServer32", "ThreadingModel", "Apartment"});
  entries.push_back({KEY_WOW64_64KEY, classKey + "\\TypeLib", nullptr, cvplat::GuidToString(LIBID_CORVANELib)});
  return entries;
}

TEST(ServerRegistration, WritesEveryKeyOfEveryClassAndUnregistrationRemovesThem) {
  testing_support::ScratchRegistry registry;
  ASSERT_EQ(corvane::Classes().size(), 28u);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  for (const corvane::ClassInfo& info : corvane::Classes()) {
    SCOPED_TRACE(info.name);
    for (const Expected& entry : EntriesOf(info)) {
      SCOPED_TRACE(entry.key);
      EXPECT_EQ(ReadClassesValue(entry.view, entry.key, entry.name), entry.value);
    }
    const std::string classKey = "CLSID\\" + cvplat::GuidToString(*info.clsid);
    EXPECT_TRUE(KeyExists(KEY_WOW64_64KEY, classKey + "\\Programmable"));
    // A 64-bit server's class keys are not where a 32-bit loader looks.
    EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY, classKey));
  }
  // Registering again rewrites the class key whole: nothing stale survives below it.
  const std::string storeKey = "CLSID\\" + cvplat::GuidToString(CLSID_ZelConfigStore);
  registry.SetString(KEY_WOW64_64KEY, ("SOFTWARE\\Classes\\" + storeKey + "\\Stale").c_str(), nullptr, "x");
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, storeKey + "\\Stale"));

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  for (const corvane::ClassInfo& info : corvane::Classes()) {
    for (const Expected& entry : EntriesOf(info)) EXPECT_FALSE(KeyExists(entry.view, entry.key)) << entry.key;
  }
  // Nothing left to remove is no failure.
  EXPECT_EQ(DllUnregisterServer(), S_OK);
}

TEST(ServerRegistration, RegisteredClassesAreFoundByProgId) {
  testing_support::ScratchRegistry registry;
  ASSERT_EQ(DllRegisterServer(), S_OK);
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_ZelDriverSession, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), u"Corvane.ZelDriverSession.1");
  CoTaskMemFree(progId);
}

// The type library is registered from the file that carries it, which here is this program.
TEST(ServerRegistration, RegistersTheTypeLibraryItCarriesAndUnregistrationRemovesIt) {
  testing_support::ScratchRegistry registry;
  ASSERT_EQ(DllRegisterServer(), S_OK);
  const std::string libid = cvplat::GuidToString(LIBID_CORVANELib);
  const std::string version = "TypeLib\\" + libid + "\\1.6";
  const std::string self = SelfPath();
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    EXPECT_EQ(ReadClassesValue(view, version), "CORVANELib");
    EXPECT_EQ(ReadClassesValue(view, version + "\\409\\win64"), self);
    EXPECT_EQ(ReadClassesValue(view, version + "\\FLAGS"), "0");
    EXPECT_EQ(ReadClassesValue(view, version + "\\HELPDIR"), self.substr(0, self.rfind('/')));
  }
  const cvplat::TypeLibModel described = corvane::DescribeTypeLibrary();
  ASSERT_EQ(described.interfaces.size(), 30u);
  for (const cvplat::TypeLibInterface& itf : described.interfaces) {
    const std::string key = "Interface\\" + cvplat::GuidToString(itf.iid);
    EXPECT_EQ(ReadClassesValue(KEY_WOW64_64KEY, key), itf.name);
    EXPECT_EQ(ReadClassesValue(KEY_WOW64_64KEY, key + "\\TypeLib"), libid);
    EXPECT_EQ(ReadClassesValue(KEY_WOW64_64KEY, key + "\\TypeLib", "Version"), "1.6");
    EXPECT_EQ(ReadClassesValue(KEY_WOW64_64KEY, key + "\\ProxyStubClsid32"),
              "{00020424-0000-0000-C000-000000000046}");
  }

  // What the file carries is what the member tables describe.
  ComPtr<ITypeLib> loaded;
  ASSERT_EQ(LoadRegTypeLib(LIBID_CORVANELib, 1, 6, 0x409, loaded.put()), S_OK);
  std::string text;
  ASSERT_TRUE(cvplat::ReadFileNote(self, cvplat::kTypeLibraryNoteType, cvplat::kMaxTypeLibraryText, &text));
  cvplat::TypeLibModel carried;
  std::string error;
  ASSERT_TRUE(cvplat::ReadTypeLibrary(text, &carried, &error)) << error;
  EXPECT_TRUE(carried == described);

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, "TypeLib\\" + libid));
  EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY, "TypeLib\\" + libid));
  for (const cvplat::TypeLibInterface& itf : described.interfaces) {
    EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, "Interface\\" + cvplat::GuidToString(itf.iid))) << itf.name;
  }
  EXPECT_EQ(LoadRegTypeLib(LIBID_CORVANELib, 1, 6, 0x409, loaded.put()), TYPE_E_LIBNOTREGISTERED);
}

// Installers register a server only when its version information carries this key.
TEST(ServerRegistration, VersionInformationCarriesTheSelfRegistrationMarker) {
  const std::string self = SelfPath();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(self.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(self.c_str(), handle, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\OLESelfRegister", &value,
                             &length));
  EXPECT_EQ(length, 1u);
  EXPECT_STREQ(static_cast<const char*>(value), "");
}

// A write that fails part way (here: the registry file may not grow past a size) ends the
// registration with the failure; what was written before stays.
TEST(ServerRegistration, StopsAtTheFirstFailedWriteAndKeepsWhatWasWritten) {
  testing_support::ScratchRegistry registry;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const HRESULT hr = DllRegisterServer();
    _exit(FAILED(hr) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "registration should have failed";
  const auto classes = corvane::Classes();
  EXPECT_TRUE(KeyExists(KEY_WOW64_64KEY, "Corvane." + std::string(classes.front().name) + ".1"));
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, "CLSID\\" + cvplat::GuidToString(*classes.back().clsid)));
}

TEST(ServerFactories, UnknownClassIsNotAvailable) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(DllGetClassObject(IID_IZelConfigStore, IID_IClassFactory, factory.put_void()), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_FALSE(factory);
  EXPECT_EQ(DllGetClassObject(CLSID_ZelConfigStore, IID_IClassFactory, nullptr), E_POINTER);
}

TEST(ServerFactories, OneFactoryPerClassThatCreatesItsClass) {
  ComPtr<IClassFactory> first, second;
  ASSERT_EQ(DllGetClassObject(CLSID_ZelHardwareAsset, IID_IClassFactory, first.put_void()), S_OK);
  ASSERT_EQ(DllGetClassObject(CLSID_ZelHardwareAsset, IID_IUnknown, second.put_void()), S_OK);
  EXPECT_EQ(cvplat::IdentityOf(first.get()), cvplat::IdentityOf(second.get()));
  ComPtr<IZelHardwareAsset> asset;
  EXPECT_EQ(first->CreateInstance(nullptr, IID_IZelHardwareAsset, asset.put_void()), S_OK);
  EXPECT_TRUE(asset);
}

TEST(ServerLockCount, LiveObjectsAndFactoryLocksKeepTheLibraryLoaded) {
  ASSERT_EQ(DllCanUnloadNow(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_ZelConfigStore, IID_IClassFactory, factory.put_void()), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "a factory alone does not hold the library";
  {
    ComPtr<IZelConfigStore> store;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IZelConfigStore, store.put_void()), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
