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
#include "store/registration_entries.h"
#include "store/server_exports.h"
#include "store/type_library_description.h"
#include "support/file_text.h"
#include "support/scratch_registry.h"

namespace {

using cvplat::ComPtr;

using registration_testing::EntriesOf;
using registration_testing::Expected;
using registration_testing::KeyExists;
using registration_testing::ReadClassesValue;
using registration_testing::SelfPath;

TEST(ServerRegistration, WritesEveryKeyOfEveryClassAndUnregistrationRemovesThem) {
  testing_support::ScratchRegistry registry;
  // Pins the size of the table, since the loops below would pass without checking anything if it
  // came back empty.
  ASSERT_EQ(corvane::Classes().size(), 28u);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  for (const corvane::ClassInfo& info : corvane::Classes()) {
    SCOPED_TRACE(info.name);
    for (const Expected& entry : EntriesOf(info)) {
      SCOPED_TRACE(entry.key);
      // Comparing the value itself, not calling Holds, lets a failure print what was found.
      EXPECT_EQ(ReadClassesValue(entry.view, entry.key, entry.name), entry.value);
    }
    const std::string classKey = "CLSID\\" + cvplat::GuidToString(*info.clsid);
    // Checked apart because EntriesOf lists no value under this key, only its existence matters
    // here.
    EXPECT_TRUE(KeyExists(KEY_WOW64_64KEY, classKey + "\\Programmable"));
    // A 64-bit server's class keys are not where a 32-bit loader looks.
    EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY, classKey));
  }
  // Registering again rewrites the class key whole: nothing stale survives below it.
  const std::string storeKey = "CLSID\\" + cvplat::GuidToString(CLSID_ZelConfigStore);
  // HKEY_CLASSES_ROOT shows what is stored under SOFTWARE\Classes, so a key planted here is
  // visible to KeyExists below the class key.
  registry.SetString(KEY_WOW64_64KEY, ("SOFTWARE\\Classes\\" + storeKey + "\\Stale").c_str(), nullptr, "x");
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, storeKey + "\\Stale"));

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  for (const corvane::ClassInfo& info : corvane::Classes()) {
    // Asks for the key, not the value: a key left behind empty would also fail.
    for (const Expected& entry : EntriesOf(info)) EXPECT_FALSE(KeyExists(entry.view, entry.key)) << entry.key;
  }
  // Nothing left to remove is no failure.
  EXPECT_EQ(DllUnregisterServer(), S_OK);
}

TEST(ServerRegistration, RegisteredClassesAreFoundByProgId) {
  testing_support::ScratchRegistry registry;
  ASSERT_EQ(DllRegisterServer(), S_OK);
  LPOLESTR progId = nullptr;
  // The class key's ProgID holds the versioned name, so the answer ends in ".1". The string is
  // allocated for the caller, who has to free it with CoTaskMemFree.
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
  // The expected values are spelled out here instead of taken from TypeLibraryEntries, so a
  // mistake in that helper cannot hide one in the registration.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    EXPECT_EQ(ReadClassesValue(view, version), "CORVANELib");
    EXPECT_EQ(ReadClassesValue(view, version + "\\409\\win64"), self);
    EXPECT_EQ(ReadClassesValue(view, version + "\\FLAGS"), "0");
    EXPECT_EQ(ReadClassesValue(view, version + "\\HELPDIR"), self.substr(0, self.rfind('/')));
  }
  // This model is the yardstick twice: for the interface keys in the registry and, further down,
  // for the library text stored in the program file.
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
  // Version 1, 6 and language 0x409 lead to the key ending in "\\1.6" and its "409" subkey, so
  // this checks that the entries work for a lookup, not only that they are there.
  ASSERT_EQ(LoadRegTypeLib(LIBID_CORVANELib, 1, 6, 0x409, loaded.put()), S_OK);
  std::string text;
  // The text is read out of the program's own file and parsed back into a model, so the comparison
  // covers every part that the model's equality looks at.
  ASSERT_TRUE(cvplat::ReadFileNote(self, cvplat::kTypeLibraryNoteType, cvplat::kMaxTypeLibraryText, &text));
  cvplat::TypeLibModel carried;
  std::string error;
  ASSERT_TRUE(cvplat::ReadTypeLibrary(text, &carried, &error)) << error;
  EXPECT_TRUE(carried == described);

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  // Looks at the library's own key, one level above the version key, so removing only "1.6" would
  // not be enough.
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, "TypeLib\\" + libid));
  EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY, "TypeLib\\" + libid));
  for (const cvplat::TypeLibInterface& itf : described.interfaces) {
    EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, "Interface\\" + cvplat::GuidToString(itf.iid))) << itf.name;
  }
  // The specific code matters: the lookup must fail because the registration is gone, not for some
  // other reason such as an unreadable file.
  EXPECT_EQ(LoadRegTypeLib(LIBID_CORVANELib, 1, 6, 0x409, loaded.put()), TYPE_E_LIBNOTREGISTERED);
}

// Installers register a server only when its version information carries this key.
TEST(ServerRegistration, VersionInformationCarriesTheSelfRegistrationMarker) {
  const std::string self = SelfPath();
  DWORD handle = 0;
  // The size comes first because the caller supplies the buffer; zero means the file has no
  // version information.
  const DWORD size = GetFileVersionInfoSizeA(self.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(self.c_str(), handle, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  // The value pointer leads into block and is not a copy, so block has to stay alive until the
  // last check.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\OLESelfRegister", &value,
                             &length));
  // The length counts the terminating NUL, so 1 means the key is present with an empty string.
  EXPECT_EQ(length, 1u);
  EXPECT_STREQ(static_cast<const char*>(value), "");
}

// A write that fails (here: the registry file may not grow past a size) fails the registration
// and leaves the registry as it was: the registration is written in one piece or not at all.
TEST(ServerRegistration, FailedWriteLeavesTheRegistryAsItWas) {
  testing_support::ScratchRegistry registry;
  // Puts content in the file beforehand, so the final comparison shows that existing data survives
  // and does not just compare two empty files.
  registry.SetString(KEY_WOW64_64KEY, "SOFTWARE\\ZEL", "Before", "kept");
  const std::string before = testing_support::ReadAll(registry.folder() / "registry.txt");
  // The size limit applies to a whole process and, once the hard limit is lowered, an unprivileged
  // process cannot raise it again. A child takes it on so that later tests can still write.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write fail with an
    // error that registration can report.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both 16384 bytes. The test depends on a full registration needing a
    // larger file than that.
    const rlimit limit{16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit runs no destructors or exit handlers, so the child does not tear down the scratch
    // registry and test state it shares with the parent. Status 0 stands for exactly the expected
    // error; success or any other error gives 1.
    _exit(DllRegisterServer() == HRESULT_FROM_WIN32(ERROR_CANTWRITE) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to read, so that case is ruled out first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "registration should have failed to write";
  EXPECT_EQ(testing_support::ReadAll(registry.folder() / "registry.txt"), before);
  // The same result seen through the registry calls: the first class's versioned key must not have
  // appeared.
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, "Corvane." + std::string(corvane::Classes().front().name) + ".1"));
}

TEST(ServerFactories, UnknownClassIsNotAvailable) {
  ComPtr<IClassFactory> factory;
  // An interface id is a well-formed GUID that names no class, so the lookup itself has to refuse
  // it.
  EXPECT_EQ(DllGetClassObject(IID_IZelConfigStore, IID_IClassFactory, factory.put_void()), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_FALSE(factory);
  // The class is a known one here, which leaves the null result pointer as the only cause of the
  // error.
  EXPECT_EQ(DllGetClassObject(CLSID_ZelConfigStore, IID_IClassFactory, nullptr), E_POINTER);
}

TEST(ServerFactories, OneFactoryPerClassThatCreatesItsClass) {
  ComPtr<IClassFactory> first, second;
  ASSERT_EQ(DllGetClassObject(CLSID_ZelHardwareAsset, IID_IClassFactory, first.put_void()), S_OK);
  ASSERT_EQ(DllGetClassObject(CLSID_ZelHardwareAsset, IID_IUnknown, second.put_void()), S_OK);
  // The two pointers were requested as different interfaces and may differ in value even for one
  // object, so their COM identities are compared.
  EXPECT_EQ(cvplat::IdentityOf(first.get()), cvplat::IdentityOf(second.get()));
  ComPtr<IZelHardwareAsset> asset;
  EXPECT_EQ(first->CreateInstance(nullptr, IID_IZelHardwareAsset, asset.put_void()), S_OK);
  EXPECT_TRUE(asset);
}

TEST(ServerLockCount, LiveObjectsAndFactoryLocksKeepTheLibraryLoaded) {
  // The count is shared by the whole process, so an object leaked by an earlier test in the same
  // run would already fail here.
  ASSERT_EQ(DllCanUnloadNow(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_ZelConfigStore, IID_IClassFactory, factory.put_void()), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "a factory alone does not hold the library";
  {
    // The inner scope releases the store at its closing brace, and the check after it expects the
    // count to be back at zero.
    ComPtr<IZelConfigStore> store;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IZelConfigStore, store.put_void()), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  // Two locks show that they are counted and not kept as a flag: after the first unlock one
  // remains and the answer is still S_FALSE, after the second it is S_OK, although the factory is
  // still held.
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
