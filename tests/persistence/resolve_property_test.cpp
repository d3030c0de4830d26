// Random stores, every name they hold (and some they do not) resolved from the store in memory
// and from the saved file through the resolve index: the answers, failures included, are the same.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "persistence/resolve_support.h"
#include "support/store_building.h"

namespace {

using namespace persistence_testing;
using store_building::Make;

// Names that differ only in case or accents, or in how an accent is written, so that matching is
// exercised where a collation could blur it.
const std::vector<std::string> kNamePool = {
    "dmm",  "DMM",  "Dmm",  "dmM",    "d\xC3\xA9" "f", "de\xCC\x81" "f", "def", "D\xC3\x89" "F", "scope",
    "Scope", "SCOPE", "psu",  "PSU",  "\xC3\xA5ngstr\xC3\xB6m", "Angstrom", "a", "A", "\xC3\xA0"};

// One generator fills one store. The objects that were added are remembered in the vectors, so
// that later steps can refer to them; these are not cleared, so a second store needs a new
// instance. Each random choice draws from the same engine, which makes a store repeatable from its
// seed, and makes an added, removed or moved draw change everything generated after it.
class RandomStore {
 public:
  explicit RandomStore(unsigned seed) : random_(seed) {}

  // Works from what is referred to towards what refers: APIs, modules and assets first, then
  // sessions that may be bound to them, then logical names for the sessions.
  void Fill(IZelConfigStore* store) {
    StoreHandle main{ComPtr<IZelConfigStore>(store)};
    for (int i = 0; i < 3; ++i) {
      auto api = Make<IZelPublishedAPI>(CLSID_ZelPublishedAPI);
      api->put_Name(Bstr::FromUtf8("Api" + std::to_string(i)).get());
      api->put_MajorVersion(i + 1);
      api->put_Type(Bstr(u"COM").get());
      // Remembered only once the store has taken it, so a later reference never names an object
      // outside the store.
      if (SUCCEEDED(main.Apis()->Add(api.get()))) apis_.push_back(api);
    }
    for (int i = 0; i < 3; ++i) {
      auto module = Make<IZelSoftwareModule2>(CLSID_ZelSoftwareModule);
      module->put_Name(Bstr::FromUtf8("Driver" + std::to_string(i)).get());
      module->put_ProgID(Bstr::FromUtf8("Vendor.Driver" + std::to_string(i)).get());
      module->put_ModulePath64(Bstr::FromUtf8("/opt/lib/libdriver" + std::to_string(i) + ".so").get());
      if (Chance(2)) module->put_AssemblyQualifiedClassName(Bstr(u"Vendor.Drivers.Driver").get());
      if (SUCCEEDED(main.Modules()->Add(module.get()))) modules_.push_back(ComPtr<IZelSoftwareModule>(module.get()));
      auto asset = Make<IZelHardwareAsset>(CLSID_ZelHardwareAsset);
      asset->put_Name(Bstr::FromUtf8("Instrument" + std::to_string(i)).get());
      asset->put_IOResourceDescriptor(Bstr::FromUtf8("GPIB0::" + std::to_string(i) + "::INSTR").get());
      if (SUCCEEDED(main.Assets()->Add(asset.get()))) assets_.push_back(asset);
    }
    // Pick(6) gives 0 to 5, so 4 to 9 sessions are tried; fewer may be kept, as an Add can be
    // refused.
    const int sessions = 4 + Pick(6);
    for (int i = 0; i < sessions; ++i) {
      ComPtr<IZelSession> session;
      const bool driver = Chance(2);
      if (driver) {
        auto made = Make<IZelDriverSession>(CLSID_ZelDriverSession);
        made->put_Simulate(Chance(2) ? VARIANT_TRUE : VARIANT_FALSE);
        made->put_DriverSetup(Bstr::FromUtf8("Model=" + std::to_string(Pick(100))).get());
        session = ComPtr<IZelSession>(made.get());
      } else {
        session = Make<IZelSession>(CLSID_ZelSession);
      }
      session->put_Name(Bstr::FromUtf8(PoolName()).get());
      FillSettings(session.get());
      FillVirtualNames(session.get());
      // Driver sessions go into a collection of their own, so the common session pointer is turned
      // back into the driver interface for them.
      const HRESULT added = driver ? main.DriverSessions()->Add(session.As<IZelDriverSession>().get())
                                   : main.Sessions()->Add(session.get());
      // A refused session is part of the game, as pool names are drawn with repetition. Its error
      // record is taken so that it is not met later, and the session stays out of sessions_, so no
      // logical name can point to it.
      if (FAILED(added)) {
        testing_support::TakeErrorRecord();
        continue;
      }
      // The test for an empty vector must come before Pick, which cannot take 0.
      if (Chance(3) && !modules_.empty()) session->putref_SoftwareModule(modules_[Pick(modules_.size())].get());
      if (Chance(3) && !assets_.empty()) session->putref_HardwareAsset(assets_[Pick(assets_.size())].get());
      sessions_.push_back(session);
    }
    // Logical names, some of them of a session's own name: they shadow it.
    for (int i = 0; i < 8 && !sessions_.empty(); ++i) {
      auto logical = Make<IZelLogicalName>(CLSID_ZelLogicalName);
      logical->put_Name(Bstr::FromUtf8(PoolName()).get());
      logical->putref_Session(sessions_[Pick(sessions_.size())].get());
      if (FAILED(main.LogicalNames()->Add(logical.get()))) testing_support::TakeErrorRecord();
    }
    // The setters above go unchecked; a record one of them may have left must not pass for the
    // failure of a later call.
    testing_support::TakeErrorRecord();
  }

 private:
  // True once in outOf draws on average: Chance(3) draws 0, 1 or 2 and holds for 0.
  bool Chance(int outOf) { return Pick(outOf) == 0; }
  // An index from 0 to below - 1. below must be at least 1: for 0 the unsigned subtraction wraps
  // to the largest size_t, and the result would lie far outside an empty vector.
  std::size_t Pick(std::size_t below) { return std::uniform_int_distribution<std::size_t>(0, below - 1)(random_); }
  std::string PoolName() { return kNamePool[Pick(kNamePool.size())]; }

  // The suffix n is the setting's position among its siblings, so two of them differ in their last
  // digit even where the pool names match but for case, as in "dmm0" and "DMM1".
  void Head(IZelDataComponent* component, int n) {
    component->put_Name(Bstr::FromUtf8(PoolName() + std::to_string(n)).get());
    component->put_UsedInSession(Bstr::FromUtf8(Chance(2) ? "Required" : "Optional").get());
  }

  void FillSettings(IZelSession* session) {
    ComPtr<IZelDataComponentCollection> settings;
    session->get_DataComponents(settings.put());
    AddSettings(settings.get(), 0);
  }

  // Adds 0 to 4 settings, calling itself for the members of a structure. Depth 0 is the session's
  // own collection.
  void AddSettings(IZelDataComponentCollection* into, int depth) {
    const int count = static_cast<int>(Pick(5));
    for (int i = 0; i < count; ++i) {
      ComPtr<IZelDataComponent> component;
      // Only a draw of 5 reaches the structure case, and at depth 3 the draw ends at 4. So
      // structures nest at most three deep and the recursion ends.
      switch (Pick(depth < 3 ? 6 : 5)) {
        case 0: {
          auto value = Make<IZelBoolean>(CLSID_ZelBoolean);
          value->put_Value(Chance(2) ? VARIANT_TRUE : VARIANT_FALSE);
          component = ComPtr<IZelDataComponent>(value.get());
          break;
        }
        case 1: {
          auto value = Make<IZelInteger>(CLSID_ZelInteger);
          // The engine gives 32 unsigned bits; with a 32-bit LONG the upper half of them becomes
          // negative, so 4294967295 is stored as -1.
          value->put_Value(static_cast<LONG>(random_()));
          value->put_Units(Bstr(u"ms").get());
          component = ComPtr<IZelDataComponent>(value.get());
          break;
        }
        case 2: {
          auto value = Make<IZelReal>(CLSID_ZelReal);
          value->put_Value(std::uniform_real_distribution<double>(-1e6, 1e6)(random_));
          component = ComPtr<IZelDataComponent>(value.get());
          break;
        }
        case 3: {
          auto value = Make<IZelString>(CLSID_ZelString);
          value->put_Value(Bstr::FromUtf8(PoolName()).get());
          component = ComPtr<IZelDataComponent>(value.get());
          break;
        }
        case 4: {
          auto value = Make<IZelAPIReference>(CLSID_ZelAPIReference);
          value->put_Value(Bstr(u"Measurement").get());
          if (Chance(2) && !apis_.empty()) value->putref_PublishedAPI(apis_[Pick(apis_.size())].get());
          component = ComPtr<IZelDataComponent>(value.get());
          break;
        }
        default: {
          auto structure = Make<IZelStructure>(CLSID_ZelStructure);
          ComPtr<IZelDataComponentCollection> members;
          structure->get_DataComponents(members.put());
          AddSettings(members.get(), depth + 1);
          component = ComPtr<IZelDataComponent>(structure.get());
          break;
        }
      }
      Head(component.get(), i);
      if (FAILED(into->Add(component.get()))) testing_support::TakeErrorRecord();
    }
  }

  void FillVirtualNames(IZelSession* session) {
    ComPtr<IZelVirtualNameCollection> names;
    session->get_VirtualNames(names.put());
    const int count = static_cast<int>(Pick(3));
    for (int i = 0; i < count; ++i) {
      auto name = Make<IZelVirtualName>(CLSID_ZelVirtualName);
      name->put_Name(Bstr::FromUtf8("Input" + std::to_string(i)).get());
      name->put_MapTo(Bstr::FromUtf8(PoolName()).get());
      ComPtr<IZelVirtualRangeCollection> ranges;
      name->get_VirtualRanges(ranges.put());
      // The bound is drawn anew before each pass: the first runs on a 1 or 2, the second only on a
      // 2, a third never. Drawing it once ahead of the loop would change the rest of the store for
      // a given seed.
      for (int r = 0; r < static_cast<int>(Pick(3)); ++r) {
        auto range = Make<IZelVirtualRange>(CLSID_ZelVirtualRange);
        range->put_Name(Bstr::FromUtf8("Bank" + std::to_string(r)).get());
        // Eight indices to a bank, without overlap: Bank0 covers 0 to 7, Bank1 8 to 15.
        range->put_Min(r * 8);
        range->put_Max(r * 8 + 7);
        // The cast comes before the subtraction, which in unsigned arithmetic would wrap below
        // zero; the result is -500 to 499.
        range->put_StartingPhysicalIndex(static_cast<LONG>(random_() % 1000) - 500);
        ranges->Add(range.get());
      }
      if (FAILED(names->Add(name.get()))) testing_support::TakeErrorRecord();
    }
  }

  std::mt19937 random_;
  std::vector<ComPtr<IZelPublishedAPI>> apis_;
  std::vector<ComPtr<IZelSoftwareModule>> modules_;
  std::vector<ComPtr<IZelHardwareAsset>> assets_;
  std::vector<ComPtr<IZelSession>> sessions_;
};

class ResolvePropertyTest : public StoreFileTest {};

TEST_F(ResolvePropertyTest, TheIndexAnswersAsTheStoreInMemoryDoes) {
  std::vector<std::string> asked = kNamePool;
  // Near misses: no name, blanks at either end, a mere prefix. "DMM1" may be the name of a
  // setting, but is never given to a session or logical name here.
  for (const char* stranger : {"", "nobody", "dmm ", " dmm", "d", "DMM1"}) asked.emplace_back(stranger);
  int resolved = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    StoreHandle fresh = OtherStore();
    RandomStore(seed).Fill(fresh.get());
    const fs::path file = Work() / ("store" + std::to_string(seed) + ".xml");
    ASSERT_EQ(SerializeTo(fresh.get(), file), S_OK) << Description();
    // The index the save wrote from memory, then one built from a read of the file.
    for (const char* built : {"by the save", "from a read"}) {
      SCOPED_TRACE(built);
      // Holds in the second round only because the first one ended with a look-up that built the
      // index again.
      ASSERT_TRUE(fs::exists(IndexOf(file)));
      for (const std::string& name : asked) {
        const Answer expected = InStore(fresh.get(), name);
        const Answer answer = InFile(file, name);
        EXPECT_EQ(answer, expected) << "name \"" << name << "\": " << answer.description << " / "
                                    << expected.description;
        if (SUCCEEDED(expected.status)) ++resolved;
      }
      fs::remove(IndexOf(file));
      // The answer to the empty name is of no interest, only the index the look-up leaves behind.
      InFile(file, "");  // rebuilds the index from the file
    }
  }
  // The stores are varied enough that most pool names lead somewhere.
  EXPECT_GT(resolved, 400);
}

}  // namespace
