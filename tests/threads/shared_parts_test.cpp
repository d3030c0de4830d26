// What threads may share: creating objects of every class, the class table's ProgIDs, the
// type library, the registry while one thread writes it, and one store passed from thread to thread
// as long as the threads take turns.
#include <gtest/gtest.h>
#include <platform/registry.h>
#include <platform/runtime.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "store/class_table.h"
#include "support/error_record.h"
#include "support/station.h"
#include "threads/on_threads.h"
#include "threads/scratch_station_test.h"

namespace threads_testing {
namespace {

using namespace station_testing;

using SharedParts = ScratchStationTest;

TEST_F(SharedParts, ObjectsOfEveryClassAreMadeOnManyThreadsAtOnce) {
  OnThreads(kThreads, [&](int thread) {
    for (int round = 0; round < 3; ++round) {
      for (const corvane::ClassInfo& info : corvane::Classes()) {
        ComPtr<IDispatch> object;
        EXPECT_EQ(CoCreateInstance(*info.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   object.put_void()),
                  S_OK)
            << info.name << " on thread " << thread;
        CLSID found{};
        const std::u16string progId = cvplat::ToUtf16(corvane::VersionedProgId(info));
        EXPECT_EQ(CLSIDFromProgID(progId.c_str(), &found), S_OK) << info.name;
        EXPECT_TRUE(IsEqualCLSID(found, *info.clsid)) << info.name;
      }
    }
  });
}

// The type library is described once, by whichever thread asks first, and every thread gets
// the same one.
TEST_F(SharedParts, EveryThreadGetsTheOneTypeLibrary) {
  std::vector<ComPtr<ITypeLib>> libraries(kThreads);
  OnThreads(kThreads, [&](int thread) {
    for (const corvane::ClassInfo& info : corvane::Classes()) {
      auto object = Make<IDispatch>(*info.clsid);
      ComPtr<ITypeInfo> type;
      ASSERT_EQ(object->GetTypeInfo(0, 0, type.put()), S_OK) << info.name;
      TYPEATTR* attributes = nullptr;
      ASSERT_EQ(type->GetTypeAttr(&attributes), S_OK) << info.name;
      EXPECT_TRUE(IsEqualIID(attributes->guid, *info.primaryIid)) << info.name;
      type->ReleaseTypeAttr(attributes);
      ComPtr<ITypeLib> library;
      UINT index = 0;
      ASSERT_EQ(type->GetContainingTypeLib(library.put(), &index), S_OK);
      if (!libraries[thread]) libraries[thread] = library;
      EXPECT_EQ(library.get(), libraries[thread].get()) << info.name;
    }
  });
  for (const ComPtr<ITypeLib>& library : libraries) EXPECT_EQ(library.get(), libraries[0].get());
  libraries.clear();
  // The library stays for the process: no more than that one object is left, and it is not
  // counted as left behind.
  const long kept = cvplat::LiveObjectCount() - baseline_;
  EXPECT_LE(kept, 1);
  baseline_ += kept;
}

// Readers see the value before or after each write, whole, and never a failure.
TEST_F(SharedParts, ReadersShareTheRegistryWithAWriter) {
  const std::string before(300, 'a');
  const std::string after(400, 'b');
  registry_.SetString(0, "SOFTWARE\\ZEL\\Threads", "Value", before);
  constexpr int kWrites = 40;
  std::atomic<bool> writing{true};

  OnThreads(kThreads, [&](int thread) {
    if (thread == 0) {
      for (int write = 0; write < kWrites; ++write) {
        registry_.SetString(0, "SOFTWARE\\ZEL\\Threads", "Value", write % 2 == 0 ? after : before);
        registry_.SetString(0, ("SOFTWARE\\ZEL\\Threads\\Key" + std::to_string(write)).c_str(),
                            "Index", std::to_string(write));
      }
      writing = false;
      return;
    }
    int reads = 0;
    while (writing || reads == 0) {
      ++reads;
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Threads", 0, KEY_READ, &key),
                ERROR_SUCCESS);
      char buffer[512] = {};
      DWORD size = sizeof buffer;
      DWORD type = 0;
      EXPECT_EQ(
          RegQueryValueExA(key, "Value", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
          ERROR_SUCCESS);
      const std::string value(buffer);
      EXPECT_TRUE(value == before || value == after)
          << "thread " << thread << " read " << value.size() << " bytes";
      EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
  });

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Threads\\Key39", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A store and the elements taken from it go from thread to thread, each step on a thread of its
// own that starts when the last one ended. Names added on one thread are found by name on
// another, whose collator computes the keys anew.
TEST_F(SharedParts, AStoreAndItsElementsPassBetweenThreadsThatTakeTurns) {
  const StationNames names = NamesFor(7);
  const fs::path file = Work(7) / "passed.xml";
  ComPtr<IZelConfigStore> store;
  ComPtr<IZelHardwareAsset> asset;
  auto step = [](const std::function<void()>& body) { OnThreads(1, [&](int) { body(); }); };

  step([&] {
    store = NewStore();
    BuildStation(store.get(), names);
  });
  step([&] {
    ComPtr<IZelHardwareAssetCollection> assets;
    Check(store->get_HardwareAssets(assets.put()), "reading the store's instruments");
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = SysAllocString(names.asset.c_str());
    Check(assets->get_Item(index, asset.put()), "finding the instrument by name");
    VariantClear(&index);
    auto accented = Make<IZelHardwareAsset>(CLSID_ZelHardwareAsset);
    Check(accented->put_Name(Bstr(u"\u00c4ltere Bank").get()), "naming an instrument");
    Check(assets->Add(accented.get()), "adding an instrument");
  });
  step([&] {
    Check(asset->put_IOResourceDescriptor(Bstr(u"TCPIP0::bench::INSTR").get()),
          "readdressing the instrument");
    ComPtr<IZelHardwareAssetCollection> assets;
    Check(store->get_HardwareAssets(assets.put()), "reading the store's instruments");
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = SysAllocString(u"\u00c4ltere Bank");
    ComPtr<IZelHardwareAsset> found;
    EXPECT_EQ(assets->get_Item(index, found.put()), S_OK) << testing_support::TakeDescription();
    VariantClear(&index);
    Check(store->Serialize(Bstr(cvplat::ToUtf16(file.string())).get()), "Serialize");
  });
  std::string resolved;
  step([&] {
    auto read = NewStore();
    Check(read->Deserialize(Bstr(cvplat::ToUtf16(file.string())).get()), "Deserialize");
    resolved = Resolve(read.get(), names.logicalName);
    asset.reset();
    store.reset();
  });
  EXPECT_EQ(resolved,
            cvplat::ToUtf8(names.session + u" | " + names.module + u" | TCPIP0::bench::INSTR"));
}

}  // namespace
}  // namespace threads_testing
