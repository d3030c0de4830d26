// A client that does not link the library: it knows the store only by its ProgID, and the object
// runtime finds, loads and unloads the library through the registry.
#include <gtest/gtest.h>

#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/guid.h>
#include <platform/platform.h>
#include <platform/typeinfo.h>

#include <dlfcn.h>

#include <string>

#include "support/scratch_registry.h"

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;

// RTLD_NOLOAD yields a handle only if the library is already in the process. That handle counts as
// a reference, so it must be closed again, or the check itself would keep the library loaded.
bool LibraryLoaded() {
  void* handle = dlopen(CORVANE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

// Registers the library the way the registration tool does, and lets it go again.
void RegisterLibrary() {
  void* library = dlopen(CORVANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
  ASSERT_NE(registerServer, nullptr);
  ASSERT_EQ(registerServer(), S_OK);
  // The tests go on to check when the object runtime loads the library, so this helper's own
  // reference must be gone first.
  dlclose(library);
  ASSERT_FALSE(LibraryLoaded());
}

// The null value name writes the key's default value, which is where the object runtime looks for
// the path of an in-process server.
void WriteClass(testing_support::ScratchRegistry& registry, const CLSID& clsid, const std::string& server) {
  const std::string key = "SOFTWARE\\Classes\\CLSID\\" + cvplat::GuidToString(clsid) + "\\InprocServer32";
  registry.SetString(KEY_WOW64_64KEY, key.c_str(), nullptr, server);
}

TEST(Activation, CreatesTheStoreByProgIdThroughTheRegistryAndUnloadsTheLibraryWhenUnused) {
  testing_support::ScratchRegistry registry;
  RegisterLibrary();

  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Corvane.ZelConfigStore", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZelConfigStore));
  // The ProgID with a version and the one without must lead to the same class.
  CLSID versioned{};
  ASSERT_EQ(CLSIDFromProgID(u"Corvane.ZelConfigStore.1", &versioned), S_OK);
  EXPECT_TRUE(IsEqualCLSID(versioned, CLSID_ZelConfigStore));
  {
    // The block ends the store's life before the second CoFreeUnusedLibraries: a reference still
    // held there would keep the library loaded.
    ComPtr<IZelConfigStore> store;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore, store.put_void()), S_OK);
    ASSERT_TRUE(LibraryLoaded());
    LONG major = 0;
    EXPECT_EQ(store->get_SpecificationMajorVersion(&major), S_OK);
    EXPECT_EQ(major, 1);
    Bstr revision;
    ASSERT_EQ(store->get_Revision(revision.put()), S_OK);
    EXPECT_EQ(revision.utf8(), "1.7.7205.0");

    // While an object lives the library stays.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(LibraryLoaded());
  }
  CoFreeUnusedLibraries();
  EXPECT_FALSE(LibraryLoaded());

  // And comes back when asked for again.
  ComPtr<IZelHardwareAsset> asset;
  // A different class this time, so the reload does not depend on the store having been created
  // before.
  ASSERT_EQ(CoCreateInstance(CLSID_ZelHardwareAsset, nullptr, CLSCTX_INPROC_SERVER, IID_IZelHardwareAsset,
                             asset.put_void()),
            S_OK);
  // The pointer is still in scope, so it has to be released by hand before the library can go.
  asset.reset();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(LibraryLoaded());
}

// A late-bound client finds the type library through the registry; reading it does not load the
// library, and its class descriptions create objects through the registry.
TEST(Activation, TheRegisteredTypeLibraryIsReadWithoutLoadingTheLibrary) {
  testing_support::ScratchRegistry registry;
  RegisterLibrary();
  BSTR path = nullptr;
  ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_CORVANELib, 1, 6, 0x409, &path), S_OK);
  char resolved[4096];
  // The registered path is expected in resolved form, so the build's path goes through realpath
  // before the comparison.
  ASSERT_NE(realpath(CORVANE_LIBRARY, resolved), nullptr);
  // Adopt takes over the string the query allocated, so nothing else has to free it.
  EXPECT_EQ(Bstr::Adopt(path).utf8(), resolved);

  ComPtr<ITypeLib> library;
  // Version 1.0 is asked for and the registered 1.6 answers, since a higher minor version serves a
  // request for a lower one. The request for 1.7 at the end of the test must therefore fail.
  ASSERT_EQ(LoadRegTypeLib(LIBID_CORVANELib, 1, 0, 0x409, library.put()), S_OK);
  EXPECT_FALSE(LibraryLoaded());
  ComPtr<ITypeInfo> storeInterface;
  ASSERT_EQ(library->GetTypeInfoOfGuid(IID_IZelConfigStore, storeInterface.put()), S_OK);
  // All in lower case, because type library names are matched without regard to case.
  std::u16string name = u"getsession";
  LPOLESTR names[] = {name.data()};
  MEMBERID id = 0;
  ASSERT_EQ(storeInterface->GetIDsOfNames(names, 1, &id), S_OK);
  EXPECT_EQ(id, 15);

  ComPtr<ITypeInfo> storeClass;
  ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_ZelConfigStore, storeClass.put()), S_OK);
  {
    ComPtr<IDispatch> store;
    // Up to here the type library has only been read. Creating an object from the class
    // description is what brings the library in.
    ASSERT_EQ(storeClass->CreateInstance(nullptr, IID_IDispatch, store.put_void()), S_OK);
    EXPECT_TRUE(LibraryLoaded());
    ComPtr<ITypeInfo> answered;
    // This answer comes from the loaded library's own description, not from the registered one
    // read above, and both must name the same interface.
    ASSERT_EQ(store->GetTypeInfo(0, 0x409, answered.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(answered->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualIID(attr->guid, IID_IZelConfigStore));
    // The attributes belong to the type information that gave them out and must go back to the
    // same object.
    answered->ReleaseTypeAttr(attr);
  }
  CoFreeUnusedLibraries();
  EXPECT_FALSE(LibraryLoaded());
  // A later version than the one registered is not there.
  EXPECT_EQ(LoadRegTypeLib(LIBID_CORVANELib, 1, 7, 0x409, library.put()), TYPE_E_LIBNOTREGISTERED);
}

TEST(Activation, ARegisteredClassThatCannotBeLoadedFailsWithTheLoadersStatus) {
  testing_support::ScratchRegistry registry;
  // The four IDs differ only in their last byte, so the ID printed on a mismatch shows which case
  // failed.
  const CLSID missingFile = {0x0D1F6A52, 0x33B1, 0x4E0C, {0x9A, 0x61, 0x10, 0x2B, 0x7C, 0x44, 0x5E, 0x01}};
  const CLSID noEntryPoint = {0x0D1F6A52, 0x33B1, 0x4E0C, {0x9A, 0x61, 0x10, 0x2B, 0x7C, 0x44, 0x5E, 0x02}};
  const CLSID notALibrary = {0x0D1F6A52, 0x33B1, 0x4E0C, {0x9A, 0x61, 0x10, 0x2B, 0x7C, 0x44, 0x5E, 0x03}};
  const CLSID unregistered = {0x0D1F6A52, 0x33B1, 0x4E0C, {0x9A, 0x61, 0x10, 0x2B, 0x7C, 0x44, 0x5E, 0x04}};
  WriteClass(registry, missingFile, (registry.folder() / "nowhere.so").string());
  WriteClass(registry, noEntryPoint, CORVANE_PLATFORM_LIBRARY);  // a library, but it serves no classes
  // This file is text, so the loader finds it but cannot load it as a library.
  WriteClass(registry, notALibrary, (registry.folder() / "registry.txt").string());
  // Each row fails at a different step: the file is not found, the library has no entry point for
  // classes, the file is no library, and the class has no registry entry at all.
  const struct {
    const CLSID* clsid;
    HRESULT expected;
  } cases[] = {{&missingFile, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
               {&noEntryPoint, CO_E_ERRORINDLL},
               {&notALibrary, HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)},
               {&unregistered, REGDB_E_CLASSNOTREG}};
  for (const auto& c : cases) {
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.put_void()), c.expected)
        << cvplat::GuidToString(*c.clsid);
    // A failed creation must also leave the pointer null.
    EXPECT_FALSE(object);
  }
}

}  // namespace
