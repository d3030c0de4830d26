// Different stores on different threads at the same time: each thread builds, saves, reads back
// and resolves a station of its own, sorts names, reads the registry and makes and takes error
// records, while the others do the same. Under ThreadSanitizer any state the threads share
// without synchronisation is reported.
#include <gtest/gtest.h>
#include <platform/registry.h>
#include <platform/variant.h>

#include <algorithm>
#include <barrier>
#include <string>
#include <vector>

#include "support/error_record.h"
#include "support/station.h"
#include "threads/on_threads.h"
#include "threads/scratch_station_test.h"

namespace threads_testing {
namespace {

using namespace station_testing;

constexpr int kRounds = 3;

using SeparateStores = ScratchStationTest;

TEST_F(SeparateStores, EachThreadSavesReadsBackAndResolvesAStationOfItsOwn) {
  OnThreads(kThreads, [&](int thread) {
    const StationNames names = NamesFor(thread);
    const fs::path file = Work(thread) / "ZelConfigurationStore.xml";
    for (int round = 0; round < kRounds; ++round) {
      auto built = NewStore();
      BuildStation(built.get(), names);
      Check(built->Serialize(Bstr(cvplat::ToUtf16(file.string())).get()), "Serialize");

      auto read = NewStore();
      Check(read->Deserialize(Bstr(cvplat::ToUtf16(file.string())).get()), "Deserialize");
      EXPECT_EQ(Resolve(read.get(), names.logicalName), Expected(names)) << "thread " << thread;
      // Another thread's station is not in this store.
      ComPtr<IZelDriverSession> stranger;
      EXPECT_EQ(read->GetDriverSession(Bstr(NamesFor(thread + kThreads).logicalName).get(),
                                       stranger.put()),
                E_ZELCONFIG_SESSION_NOT_FOUND);
      testing_support::TakeErrorRecord();
    }
  });
}

// Keys are ordered by the collator of the thread that adds them; every thread's collator must
// give the order the main thread's gives.
TEST_F(SeparateStores, CollectionsKeepTheSameOrderOnEveryThread) {
  const std::vector<std::u16string> names = {
      u"beta", u"Alpha", u"alpha", u"Beta", u"\u00e4lpha",         u"Zeta", u"zeta", u"10",
      u"9",    u"a-b",   u"ab",    u"A b",  u"\u00c5ngstr\u00f6m", u"Omega"};
  std::vector<std::u16string> sorted = names;
  std::sort(sorted.begin(), sorted.end(), [](const std::u16string& a, const std::u16string& b) {
    return cvplat::CollateCompare(a, b) < 0;
  });
  std::vector<std::u16string> codeUnitOrder = names;
  std::sort(codeUnitOrder.begin(), codeUnitOrder.end());
  ASSERT_NE(sorted, codeUnitOrder) << "the names do not tell collation from code-unit order";

  OnThreads(kThreads, [&](int thread) {
    for (int round = 0; round < kRounds; ++round) {
      auto store = NewStore();
      ComPtr<IZelHardwareAssetCollection> assets;
      Check(store->get_HardwareAssets(assets.put()), "reading the store's instruments");
      // Each thread adds in an order of its own.
      std::vector<std::u16string> order = names;
      std::rotate(order.begin(),
                  order.begin() + (thread * 3 + round) % static_cast<int>(order.size()),
                  order.end());
      for (const std::u16string& name : order) {
        auto asset = Make<IZelHardwareAsset>(CLSID_ZelHardwareAsset);
        Check(asset->put_Name(Bstr(name).get()), "naming an instrument");
        Check(assets->Add(asset.get()), "adding an instrument");
      }
      std::vector<std::u16string> listed;
      for (LONG position = 1; position <= static_cast<LONG>(names.size()); ++position) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = position;
        ComPtr<IZelHardwareAsset> asset;
        Check(assets->get_Item(index, asset.put()), "reading an instrument by position");
        listed.push_back(Text(asset.get(), &IZelHardwareAsset::get_Name));
      }
      EXPECT_TRUE(listed == sorted) << "thread " << thread << " round " << round;
    }
  });
}

// Each thread's failures leave their records on that thread alone, even while every other
// thread holds one of its own.
TEST_F(SeparateStores, ErrorRecordsStayOnTheThreadThatMadeThem) {
  std::barrier allFailed(kThreads);
  OnThreads(kThreads, [&](int thread) {
    ComPtr<IZelConfigStore> store;
    EXPECT_EQ(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IZelConfigStore, store.put_void()),
              S_OK);
    if (!store) {
      allFailed.arrive_and_drop();  // the others must not wait for this thread
      return;
    }
    for (int round = 0; round < kRounds; ++round) {
      const std::u16string missing =
          u"Missing" + cvplat::ToUtf16(std::to_string(thread * 10 + round));
      ComPtr<IZelDriverSession> none;
      EXPECT_EQ(store->GetDriverSession(Bstr(missing).get(), none.put()),
                E_ZELCONFIG_SESSION_NOT_FOUND);
      allFailed.arrive_and_wait();
      const testing_support::ErrorRecord record = testing_support::TakeErrorRecord();
      EXPECT_EQ(cvplat::ToUtf8(record.source), "Corvane.ZelConfigStore.1");
      EXPECT_NE(record.description.find(u" " + missing + u" "), std::u16string::npos)
          << "thread " << thread << ": " << cvplat::ToUtf8(record.description);
      EXPECT_FALSE(testing_support::TakeErrorRecord().present);
      allFailed.arrive_and_wait();  // no thread fails again before every thread has looked
    }
  });
}

// The registry the test set up before the threads started reads the same on every thread, through
// the calls a client makes and through the stores, which read their data folder when made.
TEST_F(SeparateStores, EveryThreadReadsTheSameRegistry) {
  const std::string text = "the text every thread reads";
  registry_.SetString(0, "SOFTWARE\\ZEL\\Threads", "Text", text);
  const DWORD number = 0x12345678;
  registry_.SetBytes(0, "SOFTWARE\\ZEL\\Threads", "Number", REG_DWORD, &number, sizeof number);

  OnThreads(kThreads, [&](int thread) {
    for (int round = 0; round < kRounds * 10; ++round) {
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Threads", 0, KEY_READ, &key),
                ERROR_SUCCESS);
      char buffer[128] = {};
      DWORD size = sizeof buffer;
      DWORD type = 0;
      EXPECT_EQ(
          RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
          ERROR_SUCCESS);
      EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
      EXPECT_EQ(std::string(buffer), text) << "thread " << thread;
      DWORD read = 0;
      size = sizeof read;
      EXPECT_EQ(
          RegQueryValueExA(key, "Number", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
          ERROR_SUCCESS);
      EXPECT_EQ(read, number);
      EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    // A store made now finds the data folder: reading a file that is not there says so, not that
    // the folder is missing.
    auto store = NewStore();
    const std::u16string missing = cvplat::ToUtf16((Work(thread) / "none.xml").string());
    EXPECT_EQ(store->Deserialize(Bstr(missing).get()), E_ZELCONFIG_DESERIALIZE_FAILED);
    EXPECT_NE(testing_support::TakeDescription().find("Can not open the deserialization file"),
              std::string::npos);
  });
}

}  // namespace
}  // namespace threads_testing
