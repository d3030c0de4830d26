// Resolving a name to a session or driver session: logical names first, then the sessions of
// the store by name, exactly as collection keys compare; what a miss reports.
#include <gtest/gtest.h>

#include <string>

#include "entries/session_collection_support.h"

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;
using entries_testing::Index;
using entries_testing::SameObject;
using testing_support::TakeErrorRecord;

const std::u16string kSource = u"Corvane.ZelConfigStore.1";

class SessionResolutionTest : public entries_testing::SessionStoreTest {
 protected:
  // What GetSession / GetDriverSession return for name (null on failure, the record taken).
  ComPtr<IZelSession> Session(const char16_t* name, HRESULT expected = S_OK) {
    ComPtr<IZelSession> session;
    EXPECT_EQ(store_->GetSession(Bstr(name).get(), session.put()), expected);
    if (FAILED(expected)) TakeErrorRecord();
    return session;
  }
  ComPtr<IZelDriverSession> Driver(const char16_t* name, HRESULT expected = S_OK) {
    ComPtr<IZelDriverSession> driver;
    EXPECT_EQ(store_->GetDriverSession(Bstr(name).get(), driver.put()), expected);
    if (FAILED(expected)) TakeErrorRecord();
    return driver;
  }
  void AddLogicalName(const char16_t* name, IZelSession* session) {
    auto logical = NewLogicalName(name, session);
    ASSERT_EQ(LogicalNames()->Add(logical.get()), S_OK);
  }
};

// A logical name is looked at before a session of the same name.
TEST_F(SessionResolutionTest, LogicalNameWinsOverASessionOfTheSameName) {
  auto target = SessionIn(Main(), u"S");
  auto sameName = SessionIn(Main(), u"X");
  AddLogicalName(u"X", target.get());
  EXPECT_TRUE(SameObject(Session(u"X").get(), target.get()));
  // The session of that name is still found by its own name through no logical name.
  EXPECT_TRUE(SameObject(Session(u"S").get(), target.get()));

  // The same for driver sessions: a logical name to a driver session wins over the driver session
  // that bears the logical name's name.
  auto driverTarget = DriverSessionIn(Main(), u"D");
  auto driverSameName = DriverSessionIn(Main(), u"Y");
  AddLogicalName(u"Y", driverTarget.get());
  EXPECT_TRUE(SameObject(Driver(u"Y").get(), driverTarget.get()));
  EXPECT_TRUE(SameObject(Session(u"Y").get(), driverTarget.get()));
  EXPECT_TRUE(SameObject(Driver(u"D").get(), driverTarget.get()));
}

// GetDriverSession passes over a logical name that yields a plain session, or none, and goes on
// to the driver session of that name.
TEST_F(SessionResolutionTest, DriverLookupFallsBackWhenTheLogicalNameGivesNoDriverSession) {
  auto plain = SessionIn(Main(), u"S");
  auto driver = DriverSessionIn(Main(), u"X");
  AddLogicalName(u"X", plain.get());
  EXPECT_TRUE(SameObject(Driver(u"X").get(), driver.get()));
  EXPECT_TRUE(SameObject(Session(u"X").get(), plain.get()));

  auto empty = NewLogicalName(u"Z", nullptr);
  ASSERT_EQ(LogicalNames()->Add(empty.get()), S_OK);
  auto driverZ = DriverSessionIn(Main(), u"Z");
  EXPECT_TRUE(SameObject(Driver(u"Z").get(), driverZ.get()));
  EXPECT_TRUE(SameObject(Session(u"Z").get(), driverZ.get()));

  // With no driver session of that name, the plain session does not do.
  AddLogicalName(u"P", plain.get());
  IZelDriverSession* result = reinterpret_cast<IZelDriverSession*>(&result);  // not a session
  EXPECT_EQ(store_->GetDriverSession(Bstr(u"P").get(), &result), E_ZELCONFIG_SESSION_NOT_FOUND);
  EXPECT_EQ(result, nullptr);
  const auto record = TakeErrorRecord();
  EXPECT_EQ(record.source, kSource);
  EXPECT_EQ(record.description, kSource + u": GetDriverSession failed.  The specified name or logical "
                                          u"name P can not be resolved to a DriverSession. ");
  // Nor does a plain session found by name.
  Driver(u"S", E_ZELCONFIG_SESSION_NOT_FOUND);
}

// A driver session comes back through GetSession as the same object, by name or logical name.
TEST_F(SessionResolutionTest, SessionLookupReturnsDriverSessions) {
  auto driver = DriverSessionIn(Main(), u"D");
  AddLogicalName(u"L", driver.get());
  for (const char16_t* name : {u"D", u"L"}) {
    auto session = Session(name);
    ASSERT_TRUE(session);
    EXPECT_TRUE(SameObject(session.get(), driver.get()));
    EXPECT_TRUE(session.As<IZelDriverSession>());
    EXPECT_EQ(entries_testing::Read(session.get(), &IZelSession::get_Name), u"D");
  }
}

// Names compare exactly: another case is a miss, and the miss is described with the name given.
TEST_F(SessionResolutionTest, LookupIsCaseSensitive) {
  auto session = SessionIn(Main(), u"X");
  auto driver = DriverSessionIn(Main(), u"Dmm");
  AddLogicalName(u"Bench", driver.get());
  struct Case {
    const char16_t* name;
    bool driverLookup;
    std::u16string description;
  };
  const Case cases[] = {
      {u"x", false, u"GetSession failed.  The specified name or logical name x can not be resolved to a Session. "},
      {u"DMM", false, u"GetSession failed.  The specified name or logical name DMM can not be resolved to a Session. "},
      {u"bench", false,
       u"GetSession failed.  The specified name or logical name bench can not be resolved to a Session. "},
      {u"dmm", true,
       u"GetDriverSession failed.  The specified name or logical name dmm can not be resolved to a "
       u"DriverSession. "},
      {u"BENCH", true,
       u"GetDriverSession failed.  The specified name or logical name BENCH can not be resolved to a "
       u"DriverSession. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Bstr(c.name).utf8());
    TakeErrorRecord();
    HRESULT hr;
    bool cleared;
    if (c.driverLookup) {
      IZelDriverSession* out = reinterpret_cast<IZelDriverSession*>(&out);
      hr = store_->GetDriverSession(Bstr(c.name).get(), &out);
      cleared = out == nullptr;
    } else {
      IZelSession* out = reinterpret_cast<IZelSession*>(&out);
      hr = store_->GetSession(Bstr(c.name).get(), &out);
      cleared = out == nullptr;
    }
    EXPECT_EQ(hr, E_ZELCONFIG_SESSION_NOT_FOUND);
    EXPECT_TRUE(cleared);
    const auto record = TakeErrorRecord();
    EXPECT_TRUE(record.present);
    EXPECT_EQ(record.source, kSource);
    EXPECT_EQ(Bstr(record.description).utf8(), Bstr(kSource + u": " + c.description).utf8());
  }
  // The exact names resolve.
  EXPECT_TRUE(SameObject(Session(u"X").get(), session.get()));
  EXPECT_TRUE(SameObject(Driver(u"Bench").get(), driver.get()));
}

// Without a result location neither method looks anything up, even for a name that resolves.
TEST_F(SessionResolutionTest, ResultLocationIsRequired) {
  auto driver = DriverSessionIn(Main(), u"D");
  AddLogicalName(u"L", driver.get());
  for (const char16_t* name : {u"D", u"L", u"missing"}) {
    SCOPED_TRACE(Bstr(name).utf8());
    EXPECT_EQ(store_->GetSession(Bstr(name).get(), nullptr), E_ZELCONFIG_INVALID_POINTER);
    EXPECT_EQ(TakeErrorRecord().description, kSource + u": GetSession failed.  Invalid pointer. ");
    EXPECT_EQ(store_->GetDriverSession(Bstr(name).get(), nullptr), E_ZELCONFIG_INVALID_POINTER);
    EXPECT_EQ(TakeErrorRecord().description, kSource + u": GetDriverSession failed.  Invalid pointer. ");
  }
}

// Resolution follows the store as it changes: a logical name that is removed or re-pointed, a
// session renamed or removed.
TEST_F(SessionResolutionTest, ResolutionFollowsTheStore) {
  auto first = DriverSessionIn(Main(), u"First");
  auto second = DriverSessionIn(Main(), u"Second");
  auto logical = NewLogicalName(u"L", first.get());
  ASSERT_EQ(LogicalNames()->Add(logical.get()), S_OK);
  EXPECT_TRUE(SameObject(Driver(u"L").get(), first.get()));
  ASSERT_EQ(logical->putref_Session(second.get()), S_OK);
  EXPECT_TRUE(SameObject(Driver(u"L").get(), second.get()));
  ASSERT_EQ(LogicalNames()->Remove(Index(u"L")), S_OK);
  Session(u"L", E_ZELCONFIG_SESSION_NOT_FOUND);

  ASSERT_EQ(first->put_Name(Bstr(u"Renamed").get()), S_OK);
  Session(u"First", E_ZELCONFIG_SESSION_NOT_FOUND);
  Driver(u"First", E_ZELCONFIG_SESSION_NOT_FOUND);
  EXPECT_TRUE(SameObject(Driver(u"Renamed").get(), first.get()));
  ASSERT_EQ(Sessions()->Remove(Index(u"Renamed")), S_OK);
  Driver(u"Renamed", E_ZELCONFIG_SESSION_NOT_FOUND);
  Session(u"Renamed", E_ZELCONFIG_SESSION_NOT_FOUND);
}

}  // namespace
