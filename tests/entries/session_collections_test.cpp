// The store's session, driver-session, logical-name and software-module collections: the two
// session collections kept in step, the checks Add makes on what a session, logical name or module
// refers to, the referrers that keep a session or published API in the store, modules leaving and
// rejoining the store, renames onto a taken name, and a store of entries referring to each other
// released in different orders.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "entries/session_collection_support.h"

namespace entries_testing {
namespace {

const std::u16string kSessions = u"Corvane.ZelSessionCollection.1";
const std::u16string kDriverSessions = u"Corvane.ZelDriverSessionCollection.1";
const std::u16string kLogicalNames = u"Corvane.ZelLogicalNameCollection.1";
const std::u16string kModules = u"Corvane.ZelSoftwareModuleCollection.1";
const std::u16string kApis = u"Corvane.ZelPublishedAPICollection.1";
const std::u16string kLogicalName = u"Corvane.ZelLogicalName.1";

using SessionPairTest = SessionStoreTest;
using SessionAddTest = SessionStoreTest;
using LogicalNameSessionTest = SessionStoreTest;
using ModuleCollectionTest = SessionStoreTest;
using SessionRenameTest = SessionStoreTest;
using SessionLifetimeTest = SessionStoreTest;

// ---------------------------------------------------------------------------------------------
// Sessions and DriverSessions in step

enum class Via { Sessions, DriverSessions };
const char* Label(Via via) { return via == Via::Sessions ? "Sessions" : "DriverSessions"; }

HRESULT AddVia(const StoreHandle& store, Via via, IZelDriverSession* driver) {
  return via == Via::Sessions ? store.Sessions()->Add(driver) : store.DriverSessions()->Add(driver);
}
HRESULT RemoveVia(const StoreHandle& store, Via via, const char16_t* name) {
  return via == Via::Sessions ? store.Sessions()->Remove(Index(name))
                              : store.DriverSessions()->Remove(Index(name));
}

TEST_F(SessionPairTest, DriverSessionSitsInBothCollectionsWhicheverWayItCame) {
  auto plain = SessionIn(Main(), u"Bench");
  for (Via addVia : {Via::DriverSessions, Via::Sessions}) {
    for (Via removeVia : {Via::DriverSessions, Via::Sessions}) {
      SCOPED_TRACE(std::string("added through ") + Label(addVia) + ", removed through " + Label(removeVia));
      auto driver = NewDriverSession(u"Meter");
      ASSERT_EQ(AddVia(Main(), addVia, driver.get()), S_OK);
      EXPECT_EQ(CountOf(Sessions().get()), 2);
      EXPECT_EQ(CountOf(DriverSessions().get()), 1);
      auto asSession = Lookup<IZelSession>(Sessions().get(), u"Meter");
      auto asDriver = Lookup<IZelDriverSession>(DriverSessions().get(), u"Meter");
      EXPECT_TRUE(SameObject(asSession.get(), driver.get()));
      EXPECT_TRUE(SameObject(asDriver.get(), driver.get()));
      // The plain session is in Sessions only.
      EXPECT_FALSE(Lookup<IZelDriverSession>(DriverSessions().get(), u"Bench"));

      ASSERT_EQ(RemoveVia(Main(), removeVia, u"Meter"), S_OK);
      EXPECT_EQ(CountOf(Sessions().get()), 1);
      EXPECT_EQ(CountOf(DriverSessions().get()), 0);
      EXPECT_FALSE(Lookup<IZelSession>(Sessions().get(), u"Meter"));
      EXPECT_FALSE(Lookup<IZelDriverSession>(DriverSessions().get(), u"Meter"));
      // No collection holds it any more: another store takes it.
      StoreHandle other = OtherStore();
      EXPECT_EQ(other.DriverSessions()->Add(driver.get()), S_OK);
      EXPECT_EQ(CountOf(other.Sessions().get()), 1);
    }
  }
  EXPECT_TRUE(SameObject(Lookup<IZelSession>(Sessions().get(), u"Bench").get(), plain.get()));
}

// A driver session given up by name on the other collection's behalf keeps no back link to the
// collection that gave it up: once that store is gone, counting the session's referrers in another
// store must not reach it (the sanitizer run sees any such read).
TEST_F(SessionPairTest, DriverSessionGivenUpByNameKeepsNoLinkToTheOldCollection) {
  auto driver = NewDriverSession(u"Meter");
  {
    StoreHandle first = OtherStore();
    ASSERT_EQ(first.DriverSessions()->Add(driver.get()), S_OK);
    ASSERT_EQ(first.Sessions()->Remove(Index(u"Meter")), S_OK);
  }
  StoreHandle second = OtherStore();
  ASSERT_EQ(second.DriverSessions()->Add(driver.get()), S_OK);
  auto logical = NewLogicalName(u"L1", driver.get());
  ASSERT_EQ(second.LogicalNames()->Add(logical.get()), S_OK);
  EXPECT_EQ(second.DriverSessions()->Remove(Index(u"Meter")), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
  testing_support::TakeErrorRecord();
  ASSERT_EQ(second.LogicalNames()->Remove(Index(u"L1")), S_OK);
  EXPECT_EQ(second.DriverSessions()->Remove(Index(u"Meter")), S_OK);
}

// Removing a name that neither collection holds changes nothing in either.
TEST_F(SessionPairTest, RemovingAnUnknownNameFailsInBoth) {
  auto driver = DriverSessionIn(Main(), u"Meter");
  EXPECT_EQ(Sessions()->Remove(Index(u"meter")), E_ZELCONFIG_NOT_EXIST);
  ExpectRecord(kSessions, FailedText(kSessions, u"Remove", u"meter does not exist in the collection. "));
  EXPECT_EQ(DriverSessions()->Remove(Index(u"meter")), E_ZELCONFIG_NOT_EXIST);
  ExpectRecord(kDriverSessions, FailedText(kDriverSessions, u"Remove", u"meter does not exist in the collection. "));
  EXPECT_EQ(CountOf(Sessions().get()), 1);
  EXPECT_EQ(CountOf(DriverSessions().get()), 1);
}

// Names are unique across sessions and driver sessions, whichever collection is asked.
TEST_F(SessionPairTest, NamesAreUniqueAcrossBothKinds) {
  auto plain = SessionIn(Main(), u"Bench");
  auto driver = DriverSessionIn(Main(), u"Meter");
  struct Case {
    const char* label;
    std::function<HRESULT()> add;
    std::u16string description;
  };
  auto twinDriver = NewDriverSession(u"Bench");
  auto secondMeter = NewDriverSession(u"Meter");
  auto plainMeter = NewSession(u"Meter");
  const Case cases[] = {
      {"driver session named like a session, to DriverSessions",
       [&] { return DriverSessions()->Add(twinDriver.get()); },
       FailedText(kDriverSessions, u"Add",
                  u"A Session with the same name was found in the Sessions collection." + kAlreadyExistsTail)},
      {"driver session named like a session, to Sessions", [&] { return Sessions()->Add(twinDriver.get()); },
       FailedText(kSessions, u"Add", u"Bench" + kAlreadyExistsTail)},
      {"session named like a driver session, to Sessions", [&] { return Sessions()->Add(plainMeter.get()); },
       FailedText(kSessions, u"Add", u"Meter" + kAlreadyExistsTail)},
      {"second driver session of a name, to DriverSessions",
       [&] { return DriverSessions()->Add(secondMeter.get()); },
       FailedText(kDriverSessions, u"Add", u"Meter" + kAlreadyExistsTail)},
      {"second driver session of a name, to Sessions", [&] { return Sessions()->Add(secondMeter.get()); },
       FailedText(kSessions, u"Add", u"Meter" + kAlreadyExistsTail)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.add(), E_ZELCONFIG_ALREADY_EXIST);
    const auto record = testing_support::TakeErrorRecord();
    EXPECT_EQ(Bstr(record.description).utf8(), Bstr(c.description).utf8());
    EXPECT_EQ(CountOf(Sessions().get()), 2);
    EXPECT_EQ(CountOf(DriverSessions().get()), 1);
    EXPECT_TRUE(SameObject(Lookup<IZelSession>(Sessions().get(), u"Bench").get(), plain.get()));
    EXPECT_TRUE(SameObject(Lookup<IZelSession>(Sessions().get(), u"Meter").get(), driver.get()));
  }
  // The refused sessions were left in no collection: another store takes them.
  StoreHandle other = OtherStore();
  EXPECT_EQ(other.DriverSessions()->Add(twinDriver.get()), S_OK);
  EXPECT_EQ(other.Sessions()->Add(plainMeter.get()), S_OK);
}

// Collections a client creates on its own belong to no store: they check no references, keep no
// second collection in step, and a session they hold is owned and so refused by the store.
TEST_F(SessionPairTest, FreeStandingCollectionsMakeNoStoreChecks) {
  StoreHandle other = OtherStore();
  auto driver = NewDriverSession(u"D1");
  ASSERT_EQ(driver->putref_HardwareAsset(AssetIn(other, u"Far").get()), S_OK);
  auto ownSessions = Create<IZelSessionCollection>(CLSID_ZelSessionCollection);
  auto ownDrivers = Create<IZelDriverSessionCollection>(CLSID_ZelDriverSessionCollection);
  ASSERT_TRUE(ownSessions && ownDrivers);

  EXPECT_EQ(ownSessions->Add(driver.get()), S_OK);
  EXPECT_EQ(CountOf(ownSessions.get()), 1);
  EXPECT_EQ(CountOf(ownDrivers.get()), 0);
  EXPECT_EQ(CountOf(DriverSessions().get()), 0);
  EXPECT_EQ(DriverSessions()->Add(driver.get()), E_ZELCONFIG_ALREADY_EXIST);
  ExpectRecord(kDriverSessions, FailedText(kDriverSessions, u"Add", u"D1" + kAlreadyExistsTail));
  EXPECT_EQ(ownDrivers->Add(driver.get()), E_ZELCONFIG_ALREADY_EXIST);
  testing_support::TakeErrorRecord();
  EXPECT_EQ(ownSessions->Remove(Index(u"D1")), S_OK);
  EXPECT_EQ(CountOf(ownSessions.get()), 0);

  EXPECT_EQ(ownDrivers->Add(driver.get()), S_OK);
  EXPECT_EQ(CountOf(ownDrivers.get()), 1);
  EXPECT_EQ(CountOf(ownSessions.get()), 0);
  EXPECT_EQ(CountOf(Sessions().get()), 0);
  EXPECT_EQ(ownDrivers->Remove(Index(u"D1")), S_OK);

  // Out of both, and with an asset of the store, the store takes it.
  ASSERT_EQ(driver->putref_HardwareAsset(AssetIn(Main(), u"Dmm").get()), S_OK);
  EXPECT_EQ(DriverSessions()->Add(driver.get()), S_OK);
  EXPECT_EQ(CountOf(Sessions().get()), 1);
}

// ---------------------------------------------------------------------------------------------
// What Add checks on a session's references

struct SessionPath {
  const char* label;
  bool driver;
  Via via;
};
const SessionPath kSessionPaths[] = {
    {"session through Sessions", false, Via::Sessions},
    {"driver session through Sessions", true, Via::Sessions},
    {"driver session through DriverSessions", true, Via::DriverSessions},
};

// A session outside the store whose asset or module is not (or no longer) in the store is refused,
// and always as ZelSessionCollection; once the element is back in the store, the session is taken.
TEST_F(SessionAddTest, SessionWhoseReferenceIsNotInTheStoreIsRefused) {
  StoreHandle other = OtherStore();
  struct Reference {
    const char* label;
    std::u16string detail;
    // Binds the session to an element that then is not in the main store; returns how to put it
    // back there.
    std::function<std::function<void()>(IZelSession*)> bind;
  };
  const Reference references[] = {
      {"asset removed from the store", u"The referenced ZelHardwareAsset Dmm",
       [&](IZelSession* s) -> std::function<void()> {
         auto asset = AssetIn(Main(), u"Dmm");
         EXPECT_EQ(s->putref_HardwareAsset(asset.get()), S_OK);
         EXPECT_EQ(Main().Assets()->Remove(Index(u"Dmm")), S_OK);
         return [this, asset] { EXPECT_EQ(Main().Assets()->Add(asset.get()), S_OK); };
       }},
      {"asset of another store", u"The referenced ZelHardwareAsset Far",
       [&](IZelSession* s) -> std::function<void()> {
         auto asset = AssetIn(other, u"Far");
         EXPECT_EQ(s->putref_HardwareAsset(asset.get()), S_OK);
         return [this, asset, other] {
           EXPECT_EQ(other.Assets()->Remove(Index(u"Far")), S_OK);
           EXPECT_EQ(Main().Assets()->Add(asset.get()), S_OK);
         };
       }},
      {"module removed from the store", u"The referenced ZelSoftwareModule Drv",
       [&](IZelSession* s) -> std::function<void()> {
         auto module = ModuleIn(Main(), u"Drv");
         EXPECT_EQ(s->putref_SoftwareModule(module.get()), S_OK);
         EXPECT_EQ(Main().Modules()->Remove(Index(u"Drv")), S_OK);
         return [this, module] { EXPECT_EQ(Main().Modules()->Add(module.get()), S_OK); };
       }},
      {"module of another store", u"The referenced ZelSoftwareModule Far",
       [&](IZelSession* s) -> std::function<void()> {
         auto module = ModuleIn(other, u"Far");
         EXPECT_EQ(s->putref_SoftwareModule(module.get()), S_OK);
         return [this, module, other] {
           EXPECT_EQ(other.Modules()->Remove(Index(u"Far")), S_OK);
           EXPECT_EQ(Main().Modules()->Add(module.get()), S_OK);
         };
       }},
  };
  for (const SessionPath& path : kSessionPaths) {
    for (const Reference& reference : references) {
      SCOPED_TRACE(std::string(path.label) + ", " + reference.label);
      ComPtr<IZelSession> session;
      ComPtr<IZelDriverSession> driver;
      if (path.driver) {
        driver = NewDriverSession(u"S1");
        session = ComPtr<IZelSession>(driver.get());
      } else {
        session = NewSession(u"S1");
      }
      auto putBack = reference.bind(session.get());
      auto add = [&] {
        return path.via == Via::Sessions ? Sessions()->Add(session.get()) : DriverSessions()->Add(driver.get());
      };
      EXPECT_EQ(add(), E_ZELCONFIG_NOT_IN_GLOBAL);
      ExpectRecord(kSessions, FailedText(kSessions, u"Add", reference.detail + kNotInGlobalText));
      EXPECT_EQ(CountOf(Sessions().get()), 0);
      EXPECT_EQ(CountOf(DriverSessions().get()), 0);

      putBack();
      EXPECT_EQ(add(), S_OK);
      EXPECT_EQ(CountOf(Sessions().get()), 1);
      EXPECT_EQ(CountOf(DriverSessions().get()), path.driver ? 1 : 0);
      // Clear the store for the next round.
      ASSERT_EQ(Sessions()->Remove(Index(u"S1")), S_OK);
      ASSERT_EQ(session->putref_HardwareAsset(nullptr), S_OK);
      ASSERT_EQ(session->putref_SoftwareModule(nullptr), S_OK);
      for (const char16_t* name : {u"Dmm", u"Far"}) {
        if (Lookup<IZelHardwareAsset>(Main().Assets().get(), name)) {
          ASSERT_EQ(Main().Assets()->Remove(Index(name)), S_OK);
        }
      }
      for (const char16_t* name : {u"Drv", u"Far"}) {
        if (Lookup<IZelSoftwareModule>(Main().Modules().get(), name)) {
          ASSERT_EQ(Main().Modules()->Remove(Index(name)), S_OK);
        }
      }
    }
  }
}

// A session referred to by a logical name of the store stays in the store, whichever collection
// is asked, until the logical name leaves the store or lets go of it.
TEST_F(SessionAddTest, LogicalNameKeepsItsSessionInTheStore) {
  struct Release {
    const char* label;
    std::function<void(IZelLogicalName*, IZelSession* spare)> run;
  };
  const Release releases[] = {
      {"logical name removed", [&](IZelLogicalName*, IZelSession*) {
         ASSERT_EQ(LogicalNames()->Remove(Index(u"L")), S_OK);
       }},
      {"logical name set to none", [](IZelLogicalName* l, IZelSession*) { ASSERT_EQ(l->putref_Session(nullptr), S_OK); }},
      {"logical name set to another session",
       [](IZelLogicalName* l, IZelSession* spare) { ASSERT_EQ(l->putref_Session(spare), S_OK); }},
  };
  for (bool isDriver : {false, true}) {
    for (const Release& release : releases) {
      SCOPED_TRACE(std::string(isDriver ? "driver session, " : "session, ") + release.label);
      ComPtr<IZelSession> session;
      if (isDriver) {
        session = ComPtr<IZelSession>(DriverSessionIn(Main(), u"S1").get());
      } else {
        session = SessionIn(Main(), u"S1");
      }
      auto spare = SessionIn(Main(), u"Spare");
      auto logical = NewLogicalName(u"L", session.get());
      ASSERT_EQ(LogicalNames()->Add(logical.get()), S_OK);

      EXPECT_EQ(Sessions()->Remove(Index(u"S1")), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
      ExpectRecord(kSessions, FailedText(kSessions, u"Remove", kLocalReferenceText));
      if (isDriver) {
        EXPECT_EQ(DriverSessions()->Remove(Index(u"S1")), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
        ExpectRecord(kDriverSessions, FailedText(kDriverSessions, u"Remove", kLocalReferenceText));
        EXPECT_TRUE(Lookup<IZelDriverSession>(DriverSessions().get(), u"S1"));
      }
      EXPECT_TRUE(SameObject(Lookup<IZelSession>(Sessions().get(), u"S1").get(), session.get()));

      release.run(logical.get(), spare.get());
      EXPECT_EQ(Sessions()->Remove(Index(u"S1")), S_OK);
      EXPECT_EQ(CountOf(DriverSessions().get()), 0);
      // Clear the store for the next round.
      if (Lookup<IZelLogicalName>(LogicalNames().get(), u"L")) {
        ASSERT_EQ(LogicalNames()->Remove(Index(u"L")), S_OK);
      }
      ASSERT_EQ(Sessions()->Remove(Index(u"Spare")), S_OK);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Logical names and their sessions

// A logical name outside the store whose session has left the store is refused until the store
// has a session of that name again; the lookup is by name.
TEST_F(LogicalNameSessionTest, LogicalNameWaitsForASessionOfItsSessionsName) {
  struct Return {
    const char* label;
    std::function<void(IZelSession* gone)> run;
  };
  const Return returns[] = {
      {"the same session back", [&](IZelSession* gone) { ASSERT_EQ(Sessions()->Add(gone), S_OK); }},
      {"a driver session of that name", [&](IZelSession*) { DriverSessionIn(Main(), u"S1"); }},
  };
  for (const Return& back : returns) {
    SCOPED_TRACE(back.label);
    auto session = SessionIn(Main(), u"S1");
    auto logical = NewLogicalName(u"L", session.get());
    // The logical name is not in the store, so it does not keep the session there.
    ASSERT_EQ(Sessions()->Remove(Index(u"S1")), S_OK);
    EXPECT_EQ(LogicalNames()->Add(logical.get()), E_ZELCONFIG_NOT_IN_GLOBAL);
    ExpectRecord(kLogicalNames,
                 FailedText(kLogicalNames, u"Add", u"The referenced ZelSession S1" + kNotInGlobalText));
    EXPECT_EQ(CountOf(LogicalNames().get()), 0);

    back.run(session.get());
    EXPECT_EQ(LogicalNames()->Add(logical.get()), S_OK);
    EXPECT_EQ(CountOf(LogicalNames().get()), 1);
    ASSERT_EQ(LogicalNames()->Remove(Index(u"L")), S_OK);
    ASSERT_EQ(Sessions()->Remove(Index(u"S1")), S_OK);
  }
}

TEST_F(LogicalNameSessionTest, SessionMustBelongToTheLogicalNamesStore) {
  const std::u16string refused =
      FailedText(kLogicalName, u"putref_Session", u"The referenced ZelSession" + kNotInGlobalText);
  StoreHandle other = OtherStore();
  auto logical = NewLogicalName(u"L", nullptr);

  // Sessions of no store, of either class.
  auto loosePlain = NewSession(u"Loose");
  auto looseDriver = NewDriverSession(u"LooseDriver");
  for (IZelSession* loose : {loosePlain.get(), static_cast<IZelSession*>(looseDriver.get())}) {
    EXPECT_EQ(logical->putref_Session(loose), E_ZELCONFIG_NOT_IN_GLOBAL);
    ExpectRecord(kLogicalName, refused);
    EXPECT_FALSE(SessionOf(logical.get()));
  }

  // Outside any store, a session of any store is taken, a driver session included.
  auto own = SessionIn(Main(), u"Own");
  auto elsewhere = DriverSessionIn(other, u"Elsewhere");
  EXPECT_EQ(logical->putref_Session(own.get()), S_OK);
  EXPECT_EQ(logical->putref_Session(elsewhere.get()), S_OK);
  EXPECT_TRUE(SameObject(SessionOf(logical.get()).get(), elsewhere.get()));

  // In the main store, the other store's session is refused and the stored one stays.
  ASSERT_EQ(logical->putref_Session(own.get()), S_OK);
  ASSERT_EQ(LogicalNames()->Add(logical.get()), S_OK);
  EXPECT_EQ(logical->putref_Session(elsewhere.get()), E_ZELCONFIG_NOT_IN_GLOBAL);
  ExpectRecord(kLogicalName, refused);
  EXPECT_TRUE(SameObject(SessionOf(logical.get()).get(), own.get()));
  // Neither the refused session nor the one it left keeps the logical name among its referrers:
  // with the logical name gone, both sessions leave their stores without touching it.
  ASSERT_EQ(LogicalNames()->Remove(Index(u"L")), S_OK);
  logical.reset();
  EXPECT_EQ(other.DriverSessions()->Remove(Index(u"Elsewhere")), S_OK);
  EXPECT_EQ(Sessions()->Remove(Index(u"Own")), S_OK);
}

// The logical name is recorded once however often it is set to the same session, so letting go
// once frees the session.
TEST_F(LogicalNameSessionTest, SameSessionTwiceIsRecordedOnce) {
  auto session = DriverSessionIn(Main(), u"S1");
  auto spare = SessionIn(Main(), u"Spare");
  auto logical = NewLogicalName(u"L", session.get());
  ASSERT_EQ(LogicalNames()->Add(logical.get()), S_OK);
  EXPECT_EQ(logical->putref_Session(session.get()), S_OK);
  EXPECT_EQ(logical->putref_Session(session.get()), S_OK);
  EXPECT_TRUE(SameObject(SessionOf(logical.get()).get(), session.get()));
  ASSERT_EQ(logical->putref_Session(spare.get()), S_OK);
  EXPECT_EQ(DriverSessions()->Remove(Index(u"S1")), S_OK);
  EXPECT_EQ(Sessions()->Remove(Index(u"Spare")), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
  testing_support::TakeErrorRecord();
}

// ---------------------------------------------------------------------------------------------
// Software modules

// A published API in the local collection of a module of the store stays in the store's
// PublishedAPIs; a module outside the store does not hold it there.
TEST_F(ModuleCollectionTest, ModulesPublishedApiStaysInTheStoreWhileTheModuleIsThere) {
  const std::u16string blocked = FailedText(kApis, u"Remove", kLocalReferenceText);
  auto removeApi = [&] { return Main().Apis()->Remove(Index(u"Dmm"), 1, 0, Bstr(u"COM").get()); };
  struct Case {
    const char* label;
    std::function<void(IZelSoftwareModule*, IZelPublishedAPICollection*)> release;
  };
  const Case cases[] = {
      {"module leaves the store",
       [&](IZelSoftwareModule*, IZelPublishedAPICollection*) { ASSERT_EQ(Modules()->Remove(Index(u"Drv")), S_OK); }},
      {"API leaves the module",
       [](IZelSoftwareModule*, IZelPublishedAPICollection* local) {
         ASSERT_EQ(local->Remove(Index(u"Dmm"), 1, 0, Bstr(u"COM").get()), S_OK);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto api = ApiIn(Main(), u"Dmm");
    auto module = NewModule(u"Drv");
    ComPtr<IZelPublishedAPICollection> local;
    ASSERT_EQ(module->get_PublishedAPIs(local.put()), S_OK);
    ASSERT_EQ(local->Add(api.get()), S_OK);
    // Outside the store, the module does not hold the API there.
    ASSERT_EQ(removeApi(), S_OK);
    ASSERT_EQ(Main().Apis()->Add(api.get()), S_OK);

    ASSERT_EQ(Modules()->Add(module.get()), S_OK);
    EXPECT_EQ(removeApi(), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
    ExpectRecord(kApis, blocked);
    EXPECT_EQ(CountOf(Main().Apis().get()), 1);

    c.release(module.get(), local.get());
    EXPECT_EQ(removeApi(), S_OK);
    if (Lookup<IZelSoftwareModule>(Modules().get(), u"Drv")) {
      ASSERT_EQ(Modules()->Remove(Index(u"Drv")), S_OK);
    }
  }
}

// Every published API a module lists, directly or through an API reference among its own data
// components, must be the very object the store holds under that key.
TEST_F(ModuleCollectionTest, ModuleListingApisTheStoreDoesNotHoldIsRefused) {
  StoreHandle other = OtherStore();
  auto storeApi = ApiIn(Main(), u"Dmm");
  auto farApi = ApiIn(other, u"Scope");
  auto twinApi = ApiIn(other, u"Dmm");  // keyed like the store's own, another object
  struct Case {
    const char* label;
    std::u16string key;
    // Puts the API into the module (before it joins the store) and gives back how to take it out.
    std::function<std::function<void()>(IZelSoftwareModule*)> list;
  };
  auto published = [](IZelPublishedAPI* api, const char16_t* name) {
    return [api = ComPtr<IZelPublishedAPI>(api), name](IZelSoftwareModule* m) -> std::function<void()> {
      ComPtr<IZelPublishedAPICollection> local;
      EXPECT_EQ(m->get_PublishedAPIs(local.put()), S_OK);
      EXPECT_EQ(local->Add(api.get()), S_OK);
      return [local, name] { EXPECT_EQ(local->Remove(Index(name), 1, 0, Bstr(u"COM").get()), S_OK); };
    };
  };
  auto referenced = [](IZelPublishedAPI* api) {
    return [api = ComPtr<IZelPublishedAPI>(api)](IZelSoftwareModule* m) -> std::function<void()> {
      ComPtr<IZelDataComponentCollection> components;
      EXPECT_EQ(m->get_DataComponents(components.put()), S_OK);
      ComPtr<IZelAPIReference> reference = Create<IZelAPIReference>(CLSID_ZelAPIReference);
      EXPECT_EQ(reference->put_Name(Bstr(u"Api").get()), S_OK);
      EXPECT_EQ(reference->putref_PublishedAPI(api.get()), S_OK);
      EXPECT_EQ(components->Add(reference.get()), S_OK);
      return [components] { EXPECT_EQ(components->Remove(Index(u"Api")), S_OK); };
    };
  };
  const Case cases[] = {
      {"published API of another store", u"Scope.1.0.COM", published(farApi.get(), u"Scope")},
      {"published API keyed like the store's", u"Dmm.1.0.COM", published(twinApi.get(), u"Dmm")},
      {"API reference to another store's API", u"Scope.1.0.COM", referenced(farApi.get())},
      {"API reference to an API keyed like the store's", u"Dmm.1.0.COM", referenced(twinApi.get())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto module = NewModule(u"Drv");
    auto takeOut = c.list(module.get());
    EXPECT_EQ(Modules()->Add(module.get()), E_ZELCONFIG_NOT_IN_GLOBAL);
    ExpectRecord(kModules, FailedText(kModules, u"Add", u"The referenced ZelPublishedAPI " + c.key + kNotInGlobalText));
    EXPECT_EQ(CountOf(Modules().get()), 0);
    takeOut();
    EXPECT_EQ(Modules()->Add(module.get()), S_OK);
    ASSERT_EQ(Modules()->Remove(Index(u"Drv")), S_OK);
  }

  // An API that has left the store since the module listed it.
  auto module = NewModule(u"Drv");
  published(storeApi.get(), u"Dmm")(module.get());
  referenced(storeApi.get())(module.get());
  ASSERT_EQ(Main().Apis()->Remove(Index(u"Dmm"), 1, 0, Bstr(u"COM").get()), S_OK);
  EXPECT_EQ(Modules()->Add(module.get()), E_ZELCONFIG_NOT_IN_GLOBAL);
  ExpectRecord(kModules, FailedText(kModules, u"Add", u"The referenced ZelPublishedAPI Dmm.1.0.COM" + kNotInGlobalText));
  ASSERT_EQ(Main().Apis()->Add(storeApi.get()), S_OK);
  EXPECT_EQ(Modules()->Add(module.get()), S_OK);
}

// Only the module's own data components are looked at: an API reference inside a structure may
// name another store's API.
TEST_F(ModuleCollectionTest, NestedApiReferencesAreNotChecked) {
  StoreHandle other = OtherStore();
  auto farApi = ApiIn(other, u"Scope");
  auto module = NewModule(u"Drv");
  auto structure = Create<IZelStructure>(CLSID_ZelStructure);
  ASSERT_EQ(structure->put_Name(Bstr(u"Group").get()), S_OK);
  ComPtr<IZelDataComponentCollection> members;
  ASSERT_EQ(structure->get_DataComponents(members.put()), S_OK);
  auto reference = Create<IZelAPIReference>(CLSID_ZelAPIReference);
  ASSERT_EQ(reference->put_Name(Bstr(u"Api").get()), S_OK);
  ASSERT_EQ(reference->putref_PublishedAPI(farApi.get()), S_OK);
  ASSERT_EQ(members->Add(reference.get()), S_OK);
  ComPtr<IZelDataComponentCollection> components;
  ASSERT_EQ(module->get_DataComponents(components.put()), S_OK);
  ASSERT_EQ(components->Add(structure.get()), S_OK);
  EXPECT_EQ(Modules()->Add(module.get()), S_OK);
}

// Sessions never keep a module in the store; they keep its name, and a module of that name
// joining the store binds them again.
TEST_F(ModuleCollectionTest, ModuleLeavesFreelyAndRebindsItsSessionsOnReturn) {
  auto module = ModuleIn(Main(), u"Drv");
  auto plain = SessionIn(Main(), u"S1");
  auto driver = DriverSessionIn(Main(), u"D1");
  auto unrelated = SessionIn(Main(), u"S2");
  auto outside = NewSession(u"Outside");
  for (IZelSession* s : {plain.get(), static_cast<IZelSession*>(driver.get()), outside.get()}) {
    ASSERT_EQ(s->putref_SoftwareModule(module.get()), S_OK);
  }
  auto other = ModuleIn(Main(), u"Other");
  ASSERT_EQ(unrelated->putref_SoftwareModule(other.get()), S_OK);

  EXPECT_EQ(Modules()->Remove(Index(u"Drv")), S_OK);
  for (IZelSession* s : {plain.get(), static_cast<IZelSession*>(driver.get())}) {
    EXPECT_FALSE(ModuleOf(s));
    EXPECT_EQ(Read(s, &IZelSession::get_SoftwareModuleName), u"Drv");
  }
  // A session outside the store is not told.
  EXPECT_TRUE(SameObject(ModuleOf(outside.get()).get(), module.get()));
  EXPECT_TRUE(SameObject(ModuleOf(unrelated.get()).get(), other.get()));

  // Another module object of that name binds them.
  auto successor = ModuleIn(Main(), u"Drv");
  for (IZelSession* s : {plain.get(), static_cast<IZelSession*>(driver.get())}) {
    EXPECT_TRUE(SameObject(ModuleOf(s).get(), successor.get()));
    EXPECT_EQ(Read(s, &IZelSession::get_SoftwareModuleName), u"Drv");
  }
  EXPECT_TRUE(SameObject(ModuleOf(unrelated.get()).get(), other.get()));
  EXPECT_EQ(Modules()->Remove(Index(u"Drv")), S_OK);
  EXPECT_EQ(Modules()->Remove(Index(u"Other")), S_OK);
  EXPECT_FALSE(ModuleOf(unrelated.get()));
  EXPECT_EQ(CountOf(Modules().get()), 0);
}

// Which sessions a module joining or leaving the store affects follows every change the sessions
// went through in the store: re-binding, letting go, leaving and rejoining the store.
TEST_F(ModuleCollectionTest, ModuleBindingFollowsSessionsThatChangedInTheStore) {
  auto first = ModuleIn(Main(), u"A");
  auto second = ModuleIn(Main(), u"B");
  auto plain = SessionIn(Main(), u"S1");
  auto driver = DriverSessionIn(Main(), u"D1");
  ASSERT_EQ(plain->putref_SoftwareModule(first.get()), S_OK);
  ASSERT_EQ(driver->putref_SoftwareModule(first.get()), S_OK);
  ASSERT_EQ(plain->putref_SoftwareModule(second.get()), S_OK);  // re-bound while in the store

  ASSERT_EQ(Modules()->Remove(Index(u"A")), S_OK);
  EXPECT_FALSE(ModuleOf(driver.get()));
  EXPECT_EQ(Read<IZelSession>(driver.get(), &IZelSession::get_SoftwareModuleName), u"A");
  EXPECT_TRUE(SameObject(ModuleOf(plain.get()).get(), second.get()));

  auto firstAgain = ModuleIn(Main(), u"A");
  EXPECT_TRUE(SameObject(ModuleOf(driver.get()).get(), firstAgain.get()));
  EXPECT_TRUE(SameObject(ModuleOf(plain.get()).get(), second.get()));

  // Released, then let go of by the session itself: a module of the old name no longer binds it.
  ASSERT_EQ(Modules()->Remove(Index(u"B")), S_OK);
  EXPECT_EQ(Read(plain.get(), &IZelSession::get_SoftwareModuleName), u"B");
  ASSERT_EQ(plain->putref_SoftwareModule(nullptr), S_OK);
  auto secondAgain = ModuleIn(Main(), u"B");
  EXPECT_FALSE(ModuleOf(plain.get()));
  EXPECT_EQ(Read(plain.get(), &IZelSession::get_SoftwareModuleName), u"");

  // Released in the store, then out of it: a module of its name joining does not bind it.
  ASSERT_EQ(Modules()->Remove(Index(u"A")), S_OK);
  ASSERT_EQ(DriverSessions()->Remove(Index(u"D1")), S_OK);
  EXPECT_EQ(Read<IZelSession>(driver.get(), &IZelSession::get_SoftwareModuleName), u"A");
  auto third = ModuleIn(Main(), u"A");
  EXPECT_FALSE(ModuleOf(driver.get()));
  ASSERT_EQ(Modules()->Remove(Index(u"A")), S_OK);

  // Back in the store (it holds no module, so the store's checks pass), the next module of its
  // name binds it.
  ASSERT_EQ(Sessions()->Add(driver.get()), S_OK);
  EXPECT_FALSE(ModuleOf(driver.get()));
  auto fourth = ModuleIn(Main(), u"A");
  EXPECT_TRUE(SameObject(ModuleOf(driver.get()).get(), fourth.get()));
  EXPECT_FALSE(ModuleOf(plain.get()));
}

// ---------------------------------------------------------------------------------------------
// Renames

TEST_F(SessionRenameTest, RenameOntoATakenNameFailsAndBothCollectionsKeepTheOldName) {
  auto s1 = SessionIn(Main(), u"S1");
  auto s2 = SessionIn(Main(), u"S2");
  auto d1 = DriverSessionIn(Main(), u"D1");
  auto d2 = DriverSessionIn(Main(), u"D2");
  struct Case {
    const char* label;
    IZelSession* renamed;
    const char16_t* oldName;
    const char16_t* newName;
    IZelSession* holder;  // the session that has the new name
  };
  const Case cases[] = {
      {"session onto a session", s1.get(), u"S1", u"S2", s2.get()},
      {"session onto a driver session", s1.get(), u"S1", u"D2", d2.get()},
      // DriverSessions alone would take the new name; Sessions refuses it.
      {"driver session onto a session", d1.get(), u"D1", u"S2", s2.get()},
      {"driver session onto a driver session", d1.get(), u"D1", u"D2", d2.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const bool isDriver = static_cast<bool>(ComPtr<IZelSession>(c.renamed).As<IZelDriverSession>());
    const std::u16string source = isDriver ? u"Corvane.ZelDriverSession.1" : u"Corvane.ZelSession.1";
    EXPECT_EQ(c.renamed->put_Name(Bstr(c.newName).get()), E_ZELCONFIG_ALREADY_EXIST);
    ExpectRecord(source, FailedText(source, u"put_Name", c.newName + kAlreadyExistsTail));
    EXPECT_EQ(Read(c.renamed, &IZelSession::get_Name), c.oldName);
    EXPECT_TRUE(SameObject(Lookup<IZelSession>(Sessions().get(), c.oldName).get(), c.renamed));
    EXPECT_TRUE(SameObject(Lookup<IZelSession>(Sessions().get(), c.newName).get(), c.holder));
    if (isDriver) {
      EXPECT_TRUE(SameObject(Lookup<IZelDriverSession>(DriverSessions().get(), c.oldName).get(), c.renamed));
      auto underNew = Lookup<IZelDriverSession>(DriverSessions().get(), c.newName);
      const bool holderIsDriver = static_cast<bool>(ComPtr<IZelSession>(c.holder).As<IZelDriverSession>());
      EXPECT_TRUE(SameObject(underNew.get(), holderIsDriver ? c.holder : nullptr));
    }
    EXPECT_EQ(CountOf(Sessions().get()), 4);
    EXPECT_EQ(CountOf(DriverSessions().get()), 2);
  }

  // A free name re-keys the driver session in both collections.
  ASSERT_EQ(d1->put_Name(Bstr(u"D3").get()), S_OK);
  EXPECT_TRUE(SameObject(Lookup<IZelSession>(Sessions().get(), u"D3").get(), d1.get()));
  EXPECT_TRUE(SameObject(Lookup<IZelDriverSession>(DriverSessions().get(), u"D3").get(), d1.get()));
  EXPECT_FALSE(Lookup<IZelSession>(Sessions().get(), u"D1"));
  EXPECT_FALSE(Lookup<IZelDriverSession>(DriverSessions().get(), u"D1"));
  // And it leaves both under the new name.
  ASSERT_EQ(DriverSessions()->Remove(Index(u"D3")), S_OK);
  EXPECT_FALSE(Lookup<IZelSession>(Sessions().get(), u"D3"));
  EXPECT_EQ(CountOf(Sessions().get()), 3);
}

// ---------------------------------------------------------------------------------------------
// A store of entries referring to each other, released in different orders

// Everything the test holds on to of one store.
struct World {
  ComPtr<IZelConfigStore> store;
  ComPtr<IZelSessionCollection> sessions;
  ComPtr<IZelDriverSessionCollection> driverSessions;
  ComPtr<IZelSoftwareModuleCollection> modules;
  ComPtr<IZelHardwareAssetCollection> assets;
  ComPtr<IZelPublishedAPICollection> apis;
  ComPtr<IZelLogicalNameCollection> logicalNames;
  ComPtr<IZelHardwareAsset> asset;
  ComPtr<IZelPublishedAPI> api;
  ComPtr<IZelSoftwareModule2> module;
  ComPtr<IZelSession> session;
  ComPtr<IZelDriverSession> driver;
  ComPtr<IZelLogicalName> logical;
  ComPtr<IZelLogicalName> driverLogical;
  ComPtr<IZelLogicalName> outsideLogical;  // refers to a session of the store from outside it

  void DropCollections() {
    sessions.reset();
    driverSessions.reset();
    modules.reset();
    assets.reset();
    apis.reset();
    logicalNames.reset();
  }
  void DropElements() {
    asset.reset();
    api.reset();
    module.reset();
    session.reset();
    driver.reset();
    logical.reset();
    driverLogical.reset();
    outsideLogical.reset();
  }
};

class StoreReleaseTest : public SessionStoreTest {
 protected:
  World Build() {
    World w;
    EXPECT_EQ(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                               w.store.put_void()),
              S_OK);
    StoreHandle store(w.store);
    w.sessions = store.Sessions();
    w.driverSessions = store.DriverSessions();
    w.modules = store.Modules();
    w.assets = store.Assets();
    w.apis = store.Apis();
    w.logicalNames = store.LogicalNames();

    w.asset = AssetIn(store, u"Dmm");
    w.api = ApiIn(store, u"Dmm");
    w.module = NewModule(u"Drv");
    ComPtr<IZelPublishedAPICollection> moduleApis;
    EXPECT_EQ(w.module->get_PublishedAPIs(moduleApis.put()), S_OK);
    EXPECT_EQ(moduleApis->Add(w.api.get()), S_OK);
    ComPtr<IZelDataComponentCollection> settings;
    EXPECT_EQ(w.module->get_DataComponents(settings.put()), S_OK);
    auto reference = Create<IZelAPIReference>(CLSID_ZelAPIReference);
    EXPECT_EQ(reference->put_Name(Bstr(u"Api").get()), S_OK);
    EXPECT_EQ(reference->putref_PublishedAPI(w.api.get()), S_OK);
    EXPECT_EQ(reference->put_UsedInSession(Bstr(u"Required").get()), S_OK);
    EXPECT_EQ(settings->Add(reference.get()), S_OK);
    auto timeout = Create<IZelInteger>(CLSID_ZelInteger);
    EXPECT_EQ(timeout->put_Name(Bstr(u"Timeout").get()), S_OK);
    EXPECT_EQ(timeout->put_UsedInSession(Bstr(u"Required").get()), S_OK);
    EXPECT_EQ(settings->Add(timeout.get()), S_OK);
    EXPECT_EQ(w.modules->Add(w.module.get()), S_OK);

    w.session = NewSession(u"S1");
    w.driver = NewDriverSession(u"D1");
    for (IZelSession* s : {w.session.get(), static_cast<IZelSession*>(w.driver.get())}) {
      EXPECT_EQ(s->putref_HardwareAsset(w.asset.get()), S_OK);
      EXPECT_EQ(s->putref_SoftwareModule(w.module.get()), S_OK);
    }
    EXPECT_EQ(w.sessions->Add(w.session.get()), S_OK);
    EXPECT_EQ(w.sessions->Add(w.driver.get()), S_OK);
    w.logical = NewLogicalName(u"L1", w.session.get());
    w.driverLogical = NewLogicalName(u"L2", w.driver.get());
    EXPECT_EQ(w.logicalNames->Add(w.logical.get()), S_OK);
    EXPECT_EQ(w.logicalNames->Add(w.driverLogical.get()), S_OK);
    w.outsideLogical = NewLogicalName(u"Outside", w.driver.get());
    return w;
  }
};

TEST_F(StoreReleaseTest, StoreFirstThenEverythingElse) {
  const long before = cvplat::LiveObjectCount();
  {
    World w = Build();
    w.store.reset();
    // The held collections are now storeless and empty.
    EXPECT_EQ(CountOf(w.sessions.get()), 0);
    EXPECT_EQ(CountOf(w.driverSessions.get()), 0);
    EXPECT_EQ(CountOf(w.logicalNames.get()), 0);
    EXPECT_EQ(CountOf(w.modules.get()), 0);
    // The elements still hold what they referred to.
    EXPECT_EQ(Read(AssetOf(w.session.get()).get(), &IZelHardwareAsset::get_Name), u"Dmm");
    EXPECT_TRUE(SameObject(ModuleOf(w.driver.get()).get(), w.module.get()));
    EXPECT_TRUE(SameObject(SessionOf(w.driverLogical.get()).get(), w.driver.get()));
    EXPECT_EQ(Read<IZelSession>(w.driver.get(), &IZelSession::get_SoftwareModuleName), u"Drv");
  }
  EXPECT_EQ(cvplat::LiveObjectCount(), before);
}

// The store goes while the test still holds its collections, then the collections go, then the
// elements; the elements, now of no store, take targets of any store and join another store.
TEST_F(StoreReleaseTest, CollectionsThenElementsOutliveTheStore) {
  const long before = cvplat::LiveObjectCount();
  {
    World w = Build();
    w.store.reset();
    // A storeless collection takes sessions without the store's checks.
    auto extra = NewSession(u"Extra");
    EXPECT_EQ(w.sessions->Add(extra.get()), S_OK);
    EXPECT_EQ(CountOf(w.sessions.get()), 1);
    w.DropCollections();

    // Of no store now, the entries behave as entries of no store.
    StoreHandle next = OtherStore();
    auto nextAsset = AssetIn(next, u"Next");
    EXPECT_EQ(w.session->putref_HardwareAsset(nextAsset.get()), S_OK);
    EXPECT_EQ(w.logical->putref_Session(SessionIn(next, u"N1").get()), S_OK);
    // The driver session still refers to the old asset, now of no store.
    EXPECT_EQ(next.DriverSessions()->Add(w.driver.get()), E_ZELCONFIG_NOT_IN_GLOBAL);
    ExpectRecord(kSessions, FailedText(kSessions, u"Add", u"The referenced ZelHardwareAsset Dmm" + kNotInGlobalText));
    EXPECT_EQ(next.Assets()->Add(w.asset.get()), S_OK);
    EXPECT_EQ(next.Apis()->Add(w.api.get()), S_OK);
    EXPECT_EQ(next.Modules()->Add(w.module.get()), S_OK);
    EXPECT_EQ(next.DriverSessions()->Add(w.driver.get()), S_OK);
    EXPECT_EQ(next.LogicalNames()->Add(w.driverLogical.get()), S_OK);
    EXPECT_EQ(CountOf(next.Sessions().get()), 2);
    // The new store drops before the elements.
  }
  EXPECT_EQ(cvplat::LiveObjectCount(), before);
}

TEST_F(StoreReleaseTest, ElementsFirstThenCollectionsThenStore) {
  const long before = cvplat::LiveObjectCount();
  {
    World w = Build();
    w.DropElements();
    EXPECT_EQ(CountOf(w.sessions.get()), 2);
    EXPECT_EQ(CountOf(w.driverSessions.get()), 1);
    auto session = Lookup<IZelSession>(w.sessions.get(), u"S1");
    ASSERT_TRUE(session);
    EXPECT_EQ(Read(AssetOf(session.get()).get(), &IZelHardwareAsset::get_Name), u"Dmm");
    session.reset();
    w.DropCollections();
    w.store.reset();
  }
  EXPECT_EQ(cvplat::LiveObjectCount(), before);
}

// Entries leave their collections one by one (in the order the referrer checks allow) while the
// store lives, then the store goes with the test holding the entries only.
TEST_F(StoreReleaseTest, EntriesRemovedThenStoreThenEntries) {
  const long before = cvplat::LiveObjectCount();
  {
    World w = Build();
    EXPECT_EQ(w.logicalNames->Remove(Index(u"L1")), S_OK);
    EXPECT_EQ(w.logicalNames->Remove(Index(u"L2")), S_OK);
    EXPECT_EQ(w.sessions->Remove(Index(u"D1")), S_OK);
    EXPECT_EQ(w.driverSessions->Remove(Index(u"S1")), E_ZELCONFIG_NOT_EXIST);
    testing_support::TakeErrorRecord();
    EXPECT_EQ(w.sessions->Remove(Index(u"S1")), S_OK);
    EXPECT_EQ(w.modules->Remove(Index(u"Drv")), S_OK);
    EXPECT_EQ(w.apis->Remove(Index(u"Dmm"), 1, 0, Bstr(u"COM").get()), S_OK);
    EXPECT_EQ(w.assets->Remove(Index(u"Dmm")), S_OK);
    w.DropCollections();
    w.store.reset();
    EXPECT_TRUE(SameObject(SessionOf(w.logical.get()).get(), w.session.get()));
    EXPECT_TRUE(SameObject(AssetOf(w.driver.get()).get(), w.asset.get()));
  }
  EXPECT_EQ(cvplat::LiveObjectCount(), before);
}

}  // namespace
}  // namespace entries_testing
