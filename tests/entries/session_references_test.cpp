// Sessions, driver sessions and software modules as single entries: their defaults, the driver
// options, the module's text fields and module-path rule, the module's PublishedAPIs collection
// learning the store, and the HardwareAsset and SoftwareModule references with their store checks
// and referrer bookkeeping.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entries/session_collection_support.h"

namespace entries_testing {
namespace {

// Expected source names for error records. They are compared as exact text through ExpectRecord
// and FailedText, so a change to a class's source name has to be repeated here. The first two also
// appear as literals in kSessionKinds.
const std::u16string kSessionSource = u"Corvane.ZelSession.1";
const std::u16string kDriverSource = u"Corvane.ZelDriverSession.1";
const std::u16string kModuleSource = u"Corvane.ZelSoftwareModule.1";
const std::u16string kAssetsSource = u"Corvane.ZelHardwareAssetCollection.1";

using SessionDefaultsTest = SessionStoreTest;
using SoftwareModuleTest = SessionStoreTest;
using SessionReferenceTest = SessionStoreTest;

// Both session classes, seen through IZelSession.
struct SessionKind {
  // Goes into SCOPED_TRACE and into the generated parameterized test names, so it has to stay free
  // of spaces and punctuation, and the labels have to differ.
  const char* label;
  // The address of the global class id, so *clsid can be handed to Create and compared with
  // CLSID_ZelDriverSession.
  const CLSID* clsid;
  // The source name that an error record carries when a session of this class fails. It belongs to
  // the class, not to the interface the call came through.
  const char16_t* source;
};
// Used twice: looped over in the defaults test, and fed to ValuesIn for the reference tests. A
// third row would therefore run in both places, and Join would have to know how the new kind
// enters a store.
const SessionKind kSessionKinds[] = {
    {"Session", &CLSID_ZelSession, u"Corvane.ZelSession.1"},
    {"DriverSession", &CLSID_ZelDriverSession, u"Corvane.ZelDriverSession.1"},
};

TEST_F(SessionDefaultsTest, NewSessionsReferToNothing) {
  for (const SessionKind& kind : kSessionKinds) {
    SCOPED_TRACE(kind.label);
    auto session = Create<IZelSession>(*kind.clsid);
    // Stops the test here if creation failed, since the reads below call through this pointer.
    ASSERT_TRUE(session);
    // An untouched text property reads as an empty string, which these tests keep apart from the
    // "<null>" that Read gives once null has been stored.
    EXPECT_EQ(Read(session.get(), &IZelSession::get_Name), u"");
    EXPECT_EQ(Read(session.get(), &IZelSession::get_Description), u"");
    EXPECT_EQ(Read(session.get(), &IZelSession::get_SoftwareModuleName), u"");
    EXPECT_FALSE(AssetOf(session.get()));
    EXPECT_FALSE(ModuleOf(session.get()));
    ComPtr<IZelVirtualNameCollection> virtualNames;
    // An unset reference reads back as none, but a collection getter still has to hand out a real
    // object that counts 0.
    ASSERT_EQ(session->get_VirtualNames(virtualNames.put()), S_OK);
    ASSERT_TRUE(virtualNames);
    EXPECT_EQ(CountOf(virtualNames.get()), 0);
    ComPtr<IZelDataComponentCollection> components;
    ASSERT_EQ(session->get_DataComponents(components.put()), S_OK);
    EXPECT_EQ(CountOf(components.get()), 0);
    // The two classes answer for their own interfaces only.
    EXPECT_EQ(static_cast<bool>(session.As<IZelDriverSession>()), *kind.clsid == CLSID_ZelDriverSession);
  }
}

// The six switches: their initial values, and any 16-bit value is kept exactly as passed.
TEST_F(SessionDefaultsTest, DriverOptionsStartAtTheirDefaultsAndKeepWhatIsSet) {
  using Get = HRESULT (IZelDriverSession::*)(VARIANT_BOOL*);
  using Put = HRESULT (IZelDriverSession::*)(VARIANT_BOOL);
  // One switch as a pair of member pointers, so the same loops can drive all six through
  // (session.get()->*s.get)(...).
  struct Switch {
    const char* label;
    Get get;
    Put put;
    // The expected value in raw VARIANT_BOOL form: -1 is VARIANT_TRUE and 0 is VARIANT_FALSE.
    VARIANT_BOOL initial;
  };
  // Cache and RangeCheck start on, the other four off. A change of default in the class has to be
  // matched in this column.
  const Switch switches[] = {
      {"Cache", &IZelDriverSession::get_Cache, &IZelDriverSession::put_Cache, -1},
      {"InterchangeCheck", &IZelDriverSession::get_InterchangeCheck, &IZelDriverSession::put_InterchangeCheck, 0},
      {"QueryInstrStatus", &IZelDriverSession::get_QueryInstrStatus, &IZelDriverSession::put_QueryInstrStatus, 0},
      {"RangeCheck", &IZelDriverSession::get_RangeCheck, &IZelDriverSession::put_RangeCheck, -1},
      {"RecordCoercions", &IZelDriverSession::get_RecordCoercions, &IZelDriverSession::put_RecordCoercions, 0},
      {"Simulate", &IZelDriverSession::get_Simulate, &IZelDriverSession::put_Simulate, 0},
  };
  auto session = NewDriverSession(nullptr);
  ASSERT_TRUE(session);
  EXPECT_EQ(Read(session.get(), &IZelDriverSession::get_DriverSetup), u"");
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.label);
    // 7 is neither 0 nor -1, so a getter that returned S_OK without writing its result would fail
    // the next comparison.
    VARIANT_BOOL value = 7;
    ASSERT_EQ((session.get()->*s.get)(&value), S_OK);
    EXPECT_EQ(value, s.initial);
  }
  // Set one at a time: each keeps the value given, and no other switch moves.
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.label);
    // 1 is not VARIANT_TRUE, so a setter that turned nonzero input into -1 would fail on the first
    // value. The order matters too: -1 comes last, which leaves each switch at -1 for the pass
    // after this loop.
    for (VARIANT_BOOL given : {VARIANT_BOOL(1), VARIANT_BOOL(0), VARIANT_BOOL(-1)}) {
      ASSERT_EQ((session.get()->*s.put)(given), S_OK);
      VARIANT_BOOL value = 7;
      ASSERT_EQ((session.get()->*s.get)(&value), S_OK);
      EXPECT_EQ(value, given);
    }
  }
  // The last value given to each switch was -1, so all six have to read -1 now. RecordCoercions,
  // for example, started at 0, went through 1, 0 and -1, and must not have been changed by the
  // later puts to Simulate.
  for (const Switch& s : switches) {
    VARIANT_BOOL value = 7;
    (session.get()->*s.get)(&value);
    EXPECT_EQ(value, -1) << s.label;
  }

  EXPECT_EQ(session->put_DriverSetup(Bstr(u"Model:34401A").get()), S_OK);
  EXPECT_EQ(Read(session.get(), &IZelDriverSession::get_DriverSetup), u"Model:34401A");
  // Null is a value of its own for DriverSetup: it replaces the earlier text and reads back as
  // null, not as the empty string a new session shows.
  EXPECT_EQ(session->put_DriverSetup(nullptr), S_OK);
  EXPECT_EQ(Read(session.get(), &IZelDriverSession::get_DriverSetup), u"<null>");
}

// What the platform sees of the three classes: the members by dispatch id, error support for the
// primary interface only, and the free-threaded marshaler.
TEST_F(SessionDefaultsTest, ClassesShowTheirInterfacesToThePlatform) {
  // One class as late-bound callers see it. The members list is a sample to look up, not a full
  // list: the DriverSession row, for example, leaves out ids 1 to 5.
  struct Case {
    const char* label;
    const CLSID* clsid;
    // The interface for which InterfaceSupportsErrorInfo has to answer S_OK.
    const IID* primary;
    const IID* secondary;  // answered without error support
    std::vector<std::pair<const char16_t*, DISPID>> members;
  };
  // The ids are part of the contract with late-bound callers, so a number may not move once in
  // use. DriverSession keeps the ids of Session, such as 6 for SoftwareModuleName, and continues
  // from 7. SoftwareModule goes from 5 to 7, so the gap at 6 is expected to stay out of this
  // table.
  const Case cases[] = {
      {"Session", &CLSID_ZelSession, &IID_IZelSession, &IID_IDispatch,
       {{u"Name", 0}, {u"Description", 1}, {u"DataComponents", 2}, {u"HardwareAsset", 3},
        {u"VirtualNames", 4}, {u"SoftwareModule", 5}, {u"SoftwareModuleName", 6}}},
      {"DriverSession", &CLSID_ZelDriverSession, &IID_IZelDriverSession, &IID_IZelSession,
       {{u"Name", 0}, {u"SoftwareModuleName", 6}, {u"DriverSetup", 7}, {u"Cache", 8},
        {u"InterchangeCheck", 9}, {u"QueryInstrStatus", 10}, {u"RangeCheck", 11},
        {u"RecordCoercions", 12}, {u"Simulate", 13}}},
      {"SoftwareModule", &CLSID_ZelSoftwareModule, &IID_IZelSoftwareModule2, &IID_IZelSoftwareModule,
       {{u"Name", 0}, {u"Description", 1}, {u"ProgID", 2}, {u"ModulePath", 3}, {u"Prefix", 4},
        {u"SupportedInstrumentModels", 5}, {u"DataComponents", 7}, {u"PublishedAPIs", 8},
        {u"PhysicalNames", 9}, {u"AssemblyQualifiedClassName", 10}, {u"ModulePath32", 11},
        {u"ModulePath64", 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Created directly as IDispatch, so the names below are looked up on the class's default
    // dispatch interface.
    auto object = Create<IDispatch>(*c.clsid);
    ASSERT_TRUE(object);
    for (const auto& [member, id] : c.members) {
      // GetIDsOfNames takes an array of pointers to writable characters, while the table holds
      // constants. The local copy supplies a writable buffer that lives until the call returns.
      std::u16string text(member);
      LPOLESTR names[] = {text.data()};
      // A value that no row expects, so an id that was not written cannot pass for a match.
      DISPID found = -99;
      EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &found), S_OK)
          << Bstr(member).utf8();
      EXPECT_EQ(found, id) << Bstr(member).utf8();
    }
    // Having ISupportErrorInfo is not enough: S_OK tells a caller that the error record belongs to
    // that interface, and S_FALSE tells it not to rely on one.
    auto support = object.As<ISupportErrorInfo>();
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(*c.primary), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(*c.secondary), S_FALSE);
    EXPECT_TRUE(object.As<IMarshal>());
  }
  // A late-bound read reaches the driver option.
  auto driver = NewDriverSession(u"D");
  ComPtr<IDispatch> dispatch = driver.As<IDispatch>();
  // A property read passes no arguments, so both arrays are null and both counts 0.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  // Dispatch id 11 is RangeCheck, which starts at -1. That makes the expected result VARIANT_TRUE,
  // which a result left in its initialized state could not match.
  ASSERT_EQ(dispatch->Invoke(11, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
}

// Every getter without a result location fails with the session's own class; SoftwareModuleName
// alone leaves no record.
TEST_F(SessionDefaultsTest, GettersWithoutAResultLocationFail) {
  // Both sessions are named and belong to no store, so the failures below come from the null
  // result pointer alone.
  auto driver = NewDriverSession(u"D");
  auto plain = NewSession(u"S");
  ASSERT_TRUE(driver && plain);
  // The session is a parameter of the call, so the same six rows can run against the plain session
  // and the driver session.
  struct Case {
    const char16_t* operation;
    std::function<HRESULT(IZelSession*)> call;
  };
  const Case common[] = {
      {u"get_Name", [](IZelSession* s) { return s->get_Name(nullptr); }},
      {u"get_Description", [](IZelSession* s) { return s->get_Description(nullptr); }},
      {u"get_DataComponents", [](IZelSession* s) { return s->get_DataComponents(nullptr); }},
      {u"get_HardwareAsset", [](IZelSession* s) { return s->get_HardwareAsset(nullptr); }},
      {u"get_VirtualNames", [](IZelSession* s) { return s->get_VirtualNames(nullptr); }},
      {u"get_SoftwareModule", [](IZelSession* s) { return s->get_SoftwareModule(nullptr); }},
  };
  // The driver session is passed here as an IZelSession pointer, yet its errors have to name the
  // driver class. The source therefore depends on the object and not on the interface used.
  const std::pair<IZelSession*, std::u16string> sessions[] = {{plain.get(), kSessionSource},
                                                              {driver.get(), kDriverSource}};
  for (const auto& [session, source] : sessions) {
    for (const Case& c : common) {
      // The call and the check of its record stay together, because the next failing call would
      // replace the record.
      EXPECT_EQ(c.call(session), E_ZELCONFIG_INVALID_POINTER);
      ExpectRecord(source, FailedText(source, c.operation, u"Invalid pointer. "));
    }
    // Clears the record left by the loop above. Without this, the check two lines down could find
    // an old record and blame get_SoftwareModuleName for it.
    testing_support::TakeErrorRecord();
    EXPECT_EQ(session->get_SoftwareModuleName(nullptr), E_ZELCONFIG_INVALID_POINTER);
    EXPECT_FALSE(testing_support::TakeErrorRecord().present);
  }
  // These getters exist on IZelDriverSession only, so they need a table of their own. The lambdas
  // delay each call until the loop reaches it, which lets every record be checked before the next
  // call is made.
  const std::pair<const char16_t*, std::function<HRESULT()>> options[] = {
      {u"get_DriverSetup", [&] { return driver->get_DriverSetup(nullptr); }},
      {u"get_Cache", [&] { return driver->get_Cache(nullptr); }},
      {u"get_InterchangeCheck", [&] { return driver->get_InterchangeCheck(nullptr); }},
      {u"get_QueryInstrStatus", [&] { return driver->get_QueryInstrStatus(nullptr); }},
      {u"get_RangeCheck", [&] { return driver->get_RangeCheck(nullptr); }},
      {u"get_RecordCoercions", [&] { return driver->get_RecordCoercions(nullptr); }},
      {u"get_Simulate", [&] { return driver->get_Simulate(nullptr); }},
  };
  for (const auto& [operation, call] : options) {
    EXPECT_EQ(call(), E_ZELCONFIG_INVALID_POINTER);
    ExpectRecord(kDriverSource, FailedText(kDriverSource, operation, u"Invalid pointer. "));
  }
}

// ---------------------------------------------------------------------------------------------
// Software modules

using TextGet = HRESULT (IZelSoftwareModule2::*)(BSTR*);
using TextPut = HRESULT (IZelSoftwareModule2::*)(BSTR);
// One text property of the module. A pointer to a member inherited from a base interface converts
// to these IZelSoftwareModule2 pointer types, so old and newer properties can share one table.
struct TextField {
  // Serves as the failure label and also as part of the test value: ProgID is set to "value of
  // ProgID". Distinct names therefore give distinct values.
  const char16_t* name;
  TextGet get;
  TextPut put;
};
// The six plain text fields (ModulePath is not one of them).
const TextField kTextFields[] = {
    {u"ProgID", &IZelSoftwareModule2::get_ProgID, &IZelSoftwareModule2::put_ProgID},
    {u"Prefix", &IZelSoftwareModule2::get_Prefix, &IZelSoftwareModule2::put_Prefix},
    {u"SupportedInstrumentModels", &IZelSoftwareModule2::get_SupportedInstrumentModels,
     &IZelSoftwareModule2::put_SupportedInstrumentModels},
    {u"AssemblyQualifiedClassName", &IZelSoftwareModule2::get_AssemblyQualifiedClassName,
     &IZelSoftwareModule2::put_AssemblyQualifiedClassName},
    {u"ModulePath32", &IZelSoftwareModule2::get_ModulePath32, &IZelSoftwareModule2::put_ModulePath32},
    {u"ModulePath64", &IZelSoftwareModule2::get_ModulePath64, &IZelSoftwareModule2::put_ModulePath64},
};

// Fixes the interface to IZelSoftwareModule2, so the getters stored in kTextFields can be passed
// on without a template argument at each call.
std::u16string ReadText(IZelSoftwareModule2* module, TextGet get) { return Read(module, get); }

TEST_F(SoftwareModuleTest, NewModuleIsEmpty) {
  auto module = NewModule(nullptr);
  ASSERT_TRUE(module);
  // The template argument is written out because &IZelSoftwareModule2::get_Name has the type of
  // the interface that declares the member. If that is a base interface, deducing from it and from
  // the object pointer could give two different answers.
  EXPECT_EQ(Read<IZelSoftwareModule2>(module.get(), &IZelSoftwareModule2::get_Name), u"");
  EXPECT_EQ(Read<IZelSoftwareModule2>(module.get(), &IZelSoftwareModule2::get_Description), u"");
  EXPECT_EQ(Read<IZelSoftwareModule2>(module.get(), &IZelSoftwareModule2::get_ModulePath), u"");
  for (const TextField& field : kTextFields) {
    EXPECT_EQ(ReadText(module.get(), field.get), u"") << Bstr(field.name).utf8();
  }
  ComPtr<IZelDataComponentCollection> components;
  ComPtr<IZelPublishedAPICollection> apis;
  ComPtr<IZelPhysicalNameCollection> physicalNames;
  ASSERT_EQ(module->get_DataComponents(components.put()), S_OK);
  ASSERT_EQ(module->get_PublishedAPIs(apis.put()), S_OK);
  ASSERT_EQ(module->get_PhysicalNames(physicalNames.put()), S_OK);
  EXPECT_EQ(CountOf(components.get()), 0);
  EXPECT_EQ(CountOf(apis.get()), 0);
  EXPECT_EQ(CountOf(physicalNames.get()), 0);
  // The collections are the module's own: the same object at every read.
  ComPtr<IZelPublishedAPICollection> again;
  // A plain pointer comparison is enough here, since both reads ask the same object for the same
  // interface type.
  ASSERT_EQ(module->get_PublishedAPIs(again.put()), S_OK);
  EXPECT_EQ(again.get(), apis.get());
}

// Any value, null included, is stored as given and read back; no field touches another.
TEST_F(SoftwareModuleTest, TextFieldsKeepWhatIsSet) {
  auto module = NewModule(u"Drv");
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(Bstr(field.name).utf8());
    const std::u16string value = std::u16string(u"value of ") + field.name;
    EXPECT_EQ((module.get()->*field.put)(Bstr(value).get()), S_OK);
    EXPECT_EQ(ReadText(module.get(), field.get), value);
  }
  // A second pass after every field has been written. The loop above reads each field right after
  // its own put, so it would miss a later put that overwrote an earlier field. Here ModulePath32
  // would show up reading "value of ModulePath64".
  for (const TextField& field : kTextFields) {
    EXPECT_EQ(ReadText(module.get(), field.get), std::u16string(u"value of ") + field.name);
  }
  // Goes from text to null and then to the empty string. Reading "<null>" and then "" shows that
  // the two are stored as different values and that neither put is skipped.
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(Bstr(field.name).utf8());
    EXPECT_EQ((module.get()->*field.put)(nullptr), S_OK);
    EXPECT_EQ(ReadText(module.get(), field.get), u"<null>");
    EXPECT_EQ((module.get()->*field.put)(Bstr(u"").get()), S_OK);
    EXPECT_EQ(ReadText(module.get(), field.get), u"");
  }
  // Description is not in kTextFields, so its null case is checked separately.
  EXPECT_EQ(module->put_Description(nullptr), S_OK);
  EXPECT_EQ(Read<IZelSoftwareModule2>(module.get(), &IZelSoftwareModule2::get_Description), u"<null>");
}

TEST_F(SoftwareModuleTest, ModulePathReadsThe64BitPathAndRefusesEveryValue) {
  auto module = NewModule(u"Drv");
  // The two paths differ on purpose, because the ModulePath read has to show which of them it
  // returns.
  ASSERT_EQ(module->put_ModulePath64(Bstr(u"/opt/drv/lib64/drv.so").get()), S_OK);
  ASSERT_EQ(module->put_ModulePath32(Bstr(u"/opt/drv/lib/drv.so").get()), S_OK);
  EXPECT_EQ(Read<IZelSoftwareModule2>(module.get(), &IZelSoftwareModule2::get_ModulePath), u"/opt/drv/lib64/drv.so");

  // The record says "Unexpected error." while the call returns E_ZELCONFIG_NOT_SUPPORTED. The two
  // are checked separately, so the wording is not to be derived from the result code.
  const std::u16string refused = FailedText(kModuleSource, u"put_ModulePath", u"Unexpected error.");
  // The cast is needed: a bare nullptr has a type of its own, and the braced list must agree on
  // one element type. Empty and null are included because a refusal must not depend on what the
  // value contains.
  for (const char16_t* value : {u"/elsewhere/drv.so", u"", static_cast<const char16_t*>(nullptr)}) {
    SCOPED_TRACE(value ? Bstr(value).utf8() : "null");
    EXPECT_EQ(module->put_ModulePath(Bstr(value).get()), E_ZELCONFIG_NOT_SUPPORTED);
    ExpectRecord(kModuleSource, refused);
    // A refused put must leave both stored paths alone, which would fail if the value were written
    // before the refusal.
    EXPECT_EQ(Read<IZelSoftwareModule2>(module.get(), &IZelSoftwareModule2::get_ModulePath64), u"/opt/drv/lib64/drv.so");
    EXPECT_EQ(Read<IZelSoftwareModule2>(module.get(), &IZelSoftwareModule2::get_ModulePath32), u"/opt/drv/lib/drv.so");
  }
  // ModulePath follows the 64-bit path, never the 32-bit one.
  ASSERT_EQ(module->put_ModulePath64(nullptr), S_OK);
  // A null 64-bit path comes through ModulePath as null. It does not fall back to the 32-bit path,
  // which still holds "/opt/drv/lib/drv.so".
  EXPECT_EQ(Read<IZelSoftwareModule2>(module.get(), &IZelSoftwareModule2::get_ModulePath), u"<null>");
  ASSERT_EQ(module->put_ModulePath64(Bstr(u"").get()), S_OK);
  EXPECT_EQ(Read<IZelSoftwareModule2>(module.get(), &IZelSoftwareModule2::get_ModulePath), u"");
}

TEST_F(SoftwareModuleTest, GettersWithoutAResultLocationFail) {
  auto module = NewModule(u"Drv");
  IZelSoftwareModule2* m = module.get();
  // The calls run while this table is being built, in the order written, so the loop below
  // compares results that are already stored.
  const std::pair<const char16_t*, HRESULT> cases[] = {
      {u"get_Name", m->get_Name(nullptr)},
      {u"get_Description", m->get_Description(nullptr)},
      {u"get_ProgID", m->get_ProgID(nullptr)},
      {u"get_ModulePath", m->get_ModulePath(nullptr)},
      {u"get_Prefix", m->get_Prefix(nullptr)},
      {u"get_SupportedInstrumentModels", m->get_SupportedInstrumentModels(nullptr)},
      {u"get_DataComponents", m->get_DataComponents(nullptr)},
      {u"get_PublishedAPIs", m->get_PublishedAPIs(nullptr)},
      {u"get_PhysicalNames", m->get_PhysicalNames(nullptr)},
      {u"get_AssemblyQualifiedClassName", m->get_AssemblyQualifiedClassName(nullptr)},
      {u"get_ModulePath32", m->get_ModulePath32(nullptr)},
      {u"get_ModulePath64", m->get_ModulePath64(nullptr)},
  };
  for (const auto& [operation, hr] : cases) {
    EXPECT_EQ(hr, E_ZELCONFIG_INVALID_POINTER) << Bstr(operation).utf8();
  }
  // The record is that of the last call; check the wording on a few, one by one.
  for (const auto& [operation, call] :
       std::initializer_list<std::pair<const char16_t*, std::function<HRESULT()>>>{
           {u"get_Name", [&] { return m->get_Name(nullptr); }},
           {u"get_ModulePath", [&] { return m->get_ModulePath(nullptr); }},
           {u"get_PublishedAPIs", [&] { return m->get_PublishedAPIs(nullptr); }},
           {u"get_ModulePath32", [&] { return m->get_ModulePath32(nullptr); }},
       }) {
    // The result is dropped because the table above has already covered it. Only the record is of
    // interest here, and it has to be read before the next call replaces it.
    call();
    ExpectRecord(kModuleSource, FailedText(kModuleSource, operation, u"Invalid pointer. "));
  }
  // Errors are reported for the second interface, not the first.
  auto support = module.As<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZelSoftwareModule2), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZelSoftwareModule), S_FALSE);
}

// The module's PublishedAPIs collection knows the module's store: before the module joins, it
// takes an API of any store; while the module is in a store, only that store's APIs (even through
// a collection handed out before the module joined); once the module has left, any store's again.
TEST_F(SoftwareModuleTest, PublishedApisFollowTheModulesStore) {
  // A second store next to Main(). Whether an API counts as foreign below depends on which of the
  // two stores holds it.
  StoreHandle other = OtherStore();
  auto foreignApi = ApiIn(other, u"Scope");
  auto ownApi = ApiIn(Main(), u"Dmm");
  auto module = NewModule(u"Drv");
  ComPtr<IZelPublishedAPICollection> apis;
  ASSERT_EQ(module->get_PublishedAPIs(apis.put()), S_OK);

  // Before joining: the other store's API is taken.
  EXPECT_EQ(apis->Add(foreignApi.get()), S_OK);
  // An API is addressed by four parts: name, major version, minor version and type. Taking Scope
  // out again matters for the next step: were it still in the collection, the refusal there could
  // be put down to a duplicate instead of the store.
  EXPECT_EQ(apis->Remove(Index(u"Scope"), 1, 0, Bstr(u"COM").get()), S_OK);

  ASSERT_EQ(Modules()->Add(module.get()), S_OK);
  // An API of another store is refused with the same code and wording as a duplicate, though the
  // collection is empty at this point. The collection was handed out before the module joined, so
  // it must consult the module's present store and not the one it had when it was read.
  EXPECT_EQ(apis->Add(foreignApi.get()), E_ZELCONFIG_ALREADY_EXIST);
  ExpectRecord(u"Corvane.ZelPublishedAPICollection.1",
               FailedText(u"Corvane.ZelPublishedAPICollection.1", u"Add", u"Scope.1.0.COM" + kAlreadyExistsTail));
  ComPtr<IZelPublishedAPICollection> reread;
  ASSERT_EQ(module->get_PublishedAPIs(reread.put()), S_OK);
  // The same refusal through a freshly read collection, so that old and new pointers are shown to
  // follow one rule.
  EXPECT_EQ(reread->Add(foreignApi.get()), E_ZELCONFIG_ALREADY_EXIST);
  testing_support::TakeErrorRecord();
  EXPECT_EQ(reread->Add(ownApi.get()), S_OK);
  // Dmm was added through reread and is counted through apis, so both pointers lead to the same
  // contents. The refused attempts have added nothing.
  EXPECT_EQ(CountOf(apis.get()), 1);
  // The store's API, held by the local collection of a module of the store, stays in the store.
  EXPECT_EQ(Main().Apis()->Remove(Index(u"Dmm"), 1, 0, Bstr(u"COM").get()), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
  testing_support::TakeErrorRecord();

  // Leaving the store changes what the collection accepts from now on. It does not empty it: Dmm
  // stays inside.
  ASSERT_EQ(Modules()->Remove(Index(u"Drv")), S_OK);
  ComPtr<IZelPublishedAPICollection> after;
  ASSERT_EQ(module->get_PublishedAPIs(after.put()), S_OK);
  EXPECT_EQ(after->Add(foreignApi.get()), S_OK);
  // Dmm from the time in the store plus Scope added just now. An API of each store may sit side by
  // side once the module belongs to neither.
  EXPECT_EQ(CountOf(after.get()), 2);
}

// ---------------------------------------------------------------------------------------------
// The HardwareAsset and SoftwareModule references

// One of the two reference properties, driven through IZelSession.
struct ReferenceKind {
  // Targets are passed around as IUnknown, so one test body can serve both properties. Only the
  // set and get functions of a row know the real interface.
  const char* label;
  // The name of the setter as it appears in the error text, with the putref_ prefix because the
  // property takes an object reference.
  const char16_t* operation;
  const char16_t* element;  // the class named in the detail
  // An element of this kind that sits in the given store's global collection.
  std::function<ComPtr<IUnknown>(const StoreHandle&, const char16_t*)> inStore;
  // One that no store holds.
  std::function<ComPtr<IUnknown>(const char16_t*)> loose;
  // An object that offers the right interface but is implemented by a test class. The setter has
  // to tell it from the library's own element, and refuses it with a different code than an
  // element outside the store.
  std::function<ComPtr<IUnknown>()> foreign;
  // A null target stands for none and clears the reference, so a test that means to pass an object
  // has to make sure that it has one.
  std::function<HRESULT(IZelSession*, IUnknown*)> set;
  std::function<ComPtr<IUnknown>(IZelSession*)> get;
};

// The parameter pairs a session class with an index into kReferenceKinds. The fixture turns it
// into Kind() and Reference(), so the test bodies contain no branches on either.
class ReferenceCheckTest : public SessionStoreTest,
                           public ::testing::WithParamInterface<std::tuple<SessionKind, int>> {
 protected:
  const SessionKind& Kind() const { return std::get<0>(GetParam()); }
  // Defined below the table, since kReferenceKinds is not yet declared at this point.
  const ReferenceKind& Reference() const;
  ComPtr<IZelSession> NewOfKind(const char16_t* name) {
    auto session = Create<IZelSession>(*Kind().clsid);
    EXPECT_EQ(session->put_Name(Bstr(name).get()), S_OK);
    return session;
  }
  // Puts the session into the given store the way its kind joins one.
  void Join(const StoreHandle& store, IZelSession* session) {
    // The defaults test shows that only the driver class answers for IZelDriverSession, so the
    // query picks the collection. A failed ASSERT in here leaves Join alone; the calling test goes
    // on with a session outside the store.
    if (auto driver = ComPtr<IZelSession>(session).As<IZelDriverSession>()) {
      ASSERT_EQ(store.DriverSessions()->Add(driver.get()), S_OK);
    } else {
      ASSERT_EQ(store.Sessions()->Add(session), S_OK);
    }
  }
  std::u16string Source() const { return Kind().source; }
};

// The order counts: the suite below picks rows by position, 0 for HardwareAsset and 1 for
// SoftwareModule. A new row is not run until its index is added to Values(0, 1).
const ReferenceKind kReferenceKinds[] = {
    {"HardwareAsset", u"putref_HardwareAsset", u"ZelHardwareAsset",
     [](const StoreHandle& store, const char16_t* name) -> ComPtr<IUnknown> {
       auto asset = Create<IZelHardwareAsset>(CLSID_ZelHardwareAsset);
       EXPECT_EQ(asset->put_Name(Bstr(name).get()), S_OK);
       // Membership in the store's global collection is what separates this element from a loose
       // one. The name has to be set first, because the collection finds its elements by name.
       EXPECT_EQ(store.Assets()->Add(asset.get()), S_OK);
       return ComPtr<IUnknown>(asset.get());
     },
     [](const char16_t* name) -> ComPtr<IUnknown> {
       auto asset = Create<IZelHardwareAsset>(CLSID_ZelHardwareAsset);
       EXPECT_EQ(asset->put_Name(Bstr(name).get()), S_OK);
       return ComPtr<IUnknown>(asset.get());
     },
     []() -> ComPtr<IUnknown> { return ComPtr<IUnknown>(NewForeign<ForeignAsset, IZelHardwareAsset>().get()); },
     [](IZelSession* s, IUnknown* target) {
       // Queries the target for the typed interface before the call. The none case relies on an
       // empty pointer staying empty through this query, so that the setter receives null.
       return s->putref_HardwareAsset(ComPtr<IUnknown>(target).As<IZelHardwareAsset>().get());
     },
     [](IZelSession* s) -> ComPtr<IUnknown> {
       ComPtr<IZelHardwareAsset> asset;
       EXPECT_EQ(s->get_HardwareAsset(asset.put()), S_OK);
       return ComPtr<IUnknown>(asset.get());
     }},
    {"SoftwareModule", u"putref_SoftwareModule", u"ZelSoftwareModule",
     [](const StoreHandle& store, const char16_t* name) -> ComPtr<IUnknown> {
       auto module = Create<IZelSoftwareModule>(CLSID_ZelSoftwareModule);
       EXPECT_EQ(module->put_Name(Bstr(name).get()), S_OK);
       EXPECT_EQ(store.Modules()->Add(module.get()), S_OK);
       return ComPtr<IUnknown>(module.get());
     },
     [](const char16_t* name) -> ComPtr<IUnknown> {
       auto module = Create<IZelSoftwareModule>(CLSID_ZelSoftwareModule);
       EXPECT_EQ(module->put_Name(Bstr(name).get()), S_OK);
       return ComPtr<IUnknown>(module.get());
     },
     []() -> ComPtr<IUnknown> { return ComPtr<IUnknown>(NewForeign<ForeignModule, IZelSoftwareModule>().get()); },
     [](IZelSession* s, IUnknown* target) {
       return s->putref_SoftwareModule(ComPtr<IUnknown>(target).As<IZelSoftwareModule>().get());
     },
     [](IZelSession* s) -> ComPtr<IUnknown> {
       ComPtr<IZelSoftwareModule> module;
       EXPECT_EQ(s->get_SoftwareModule(module.put()), S_OK);
       return ComPtr<IUnknown>(module.get());
     }},
};

const ReferenceKind& ReferenceCheckTest::Reference() const { return kReferenceKinds[std::get<1>(GetParam())]; }

// The refusals leave the stored reference as it was; a refused target is never taken.
TEST_P(ReferenceCheckTest, RefusesForeignObjectsAndTargetsOfNoOrAnotherStore) {
  const ReferenceKind& ref = Reference();
  StoreHandle other = OtherStore();
  auto session = NewOfKind(u"S1");
  auto kept = ref.inStore(Main(), u"Kept");
  // The reference is set while the session is still outside and the session joins afterwards, so
  // the refusals below are judged against Main() as the session's store.
  ASSERT_EQ(ref.set(session.get(), kept.get()), S_OK);
  Join(Main(), session.get());

  // Shared by two rows: a target of no store and a target of the wrong store are reported in the
  // same words. The text names the element class, for example "The referenced ZelHardwareAsset"
  // followed by the common ending.
  const std::u16string notInGlobal =
      FailedText(Source(), ref.operation, u"The referenced " + std::u16string(ref.element) + kNotInGlobalText);
  struct Case {
    const char* label;
    ComPtr<IUnknown> target;
    HRESULT result;
    std::u16string description;
  };
  const Case cases[] = {
      {"foreign object", ref.foreign(), E_ZELCONFIG_UNEXPECTED,
       FailedText(Source(), ref.operation, u"Unexpected error.")},
      {"target of no store", ref.loose(u"Loose"), E_ZELCONFIG_NOT_IN_GLOBAL, notInGlobal},
      {"target of another store", ref.inStore(other, u"Elsewhere"), E_ZELCONFIG_NOT_IN_GLOBAL,
       notInGlobal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A null target would be accepted as none and would clear the reference, so a failed setup
    // must not reach the setter.
    ASSERT_TRUE(c.target);
    EXPECT_EQ(ref.set(session.get(), c.target.get()), c.result);
    ExpectRecord(Source(), c.description);
    // Checked after each refusal and not once at the end, so a setter that let go of the old
    // reference before testing the new one is caught at the row that did it.
    EXPECT_TRUE(SameObject(ref.get(session.get()).get(), kept.get()));
  }
  // The store's own target is taken.
  auto second = ref.inStore(Main(), u"Second");
  // A valid target still replaces Kept after three refusals, so these have left the session
  // usable.
  EXPECT_EQ(ref.set(session.get(), second.get()), S_OK);
  EXPECT_TRUE(SameObject(ref.get(session.get()).get(), second.get()));
}

// A session outside any store takes a target of any store, but not one of no store.
TEST_P(ReferenceCheckTest, SessionOutsideAnyStoreTakesATargetOfAnyStore) {
  const ReferenceKind& ref = Reference();
  StoreHandle other = OtherStore();
  auto session = NewOfKind(u"S1");
  auto own = ref.inStore(Main(), u"Own");
  auto elsewhere = ref.inStore(other, u"Elsewhere");
  EXPECT_EQ(ref.set(session.get(), own.get()), S_OK);
  EXPECT_TRUE(SameObject(ref.get(session.get()).get(), own.get()));
  // Holding a target of Main() does not tie the session to that store: the next target may come
  // from the other one.
  EXPECT_EQ(ref.set(session.get(), elsewhere.get()), S_OK);
  EXPECT_TRUE(SameObject(ref.get(session.get()).get(), elsewhere.get()));
  // Freedom from a store of its own does not lift the other condition: the target itself still has
  // to be in some store.
  EXPECT_EQ(ref.set(session.get(), ref.loose(u"Loose").get()), E_ZELCONFIG_NOT_IN_GLOBAL);
  testing_support::TakeErrorRecord();
  EXPECT_TRUE(SameObject(ref.get(session.get()).get(), elsewhere.get()));
  // None lets go.
  EXPECT_EQ(ref.set(session.get(), nullptr), S_OK);
  EXPECT_FALSE(ref.get(session.get()));
}

// Two classes times two references give four combinations, so the two TEST_P bodies run eight
// times in total.
INSTANTIATE_TEST_SUITE_P(
    BothClassesBothReferences, ReferenceCheckTest,
    ::testing::Combine(::testing::ValuesIn(kSessionKinds), ::testing::Values(0, 1)),
    [](const ::testing::TestParamInfo<std::tuple<SessionKind, int>>& info) {
      // Builds names such as DriverSession_SoftwareModule. GoogleTest requires them to be unique
      // and made of letters, digits and underscores, which is why the labels of both tables are
      // kept that plain.
      return std::string(std::get<0>(info.param).label) + "_" + kReferenceKinds[std::get<1>(info.param)].label;
    });

// Setting the stored asset again keeps the session among its referrers; none, or another asset,
// lets it go.
TEST_F(SessionReferenceTest, StoredAssetStaysReferredToUntilReleased) {
  // The blocked removal is reported by the asset collection, not by the session that causes it,
  // hence the collection's source name.
  const std::u16string blocked = FailedText(kAssetsSource, u"Remove", kLocalReferenceText);
  struct Case {
    const char* label;
    bool driver;
    // Chooses how the asset is let go: true points the session at Spare, false sets the reference
    // to none.
    bool repointInsteadOfNone;
  };
  const Case cases[] = {
      {"session, none", false, false},
      {"driver session, none", true, false},
      {"session, another asset", false, true},
      {"driver session, another asset", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each round puts a new Dmm and a new Spare into the same store. The round must therefore
    // remove both, and the session, before it ends, or the next one would meet elements of the
    // same names.
    auto asset = AssetIn(Main(), u"Dmm");
    auto spare = AssetIn(Main(), u"Spare");
    ComPtr<IZelSession> session;
    if (c.driver) {
      auto driver = NewDriverSession(u"S1");
      session = ComPtr<IZelSession>(driver.get());
    } else {
      session = NewSession(u"S1");
    }
    // Set before the session joins, so it is the Add that has to make the session count as a
    // referrer in the store.
    ASSERT_EQ(session->putref_HardwareAsset(asset.get()), S_OK);
    ASSERT_EQ(Sessions()->Add(session.get()), S_OK);
    // Setting the same asset again must not lose the registration, as could happen if the old
    // target were released after the new one was recorded. The blocked Remove below would then
    // succeed.
    EXPECT_EQ(session->putref_HardwareAsset(asset.get()), S_OK);
    EXPECT_TRUE(SameObject(AssetOf(session.get()).get(), asset.get()));
    EXPECT_EQ(Assets()->Remove(Index(u"Dmm")), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
    ExpectRecord(kAssetsSource, blocked);

    if (c.repointInsteadOfNone) {
      ASSERT_EQ(session->putref_HardwareAsset(spare.get()), S_OK);
      // After the change it is Spare that cannot leave, which shows the registration moved to the
      // new target and was not merely dropped from the old one.
      EXPECT_EQ(Assets()->Remove(Index(u"Spare")), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
      testing_support::TakeErrorRecord();
    } else {
      ASSERT_EQ(session->putref_HardwareAsset(nullptr), S_OK);
      EXPECT_FALSE(AssetOf(session.get()));
    }
    // Dmm can leave while the session is still in the store, since letting go of the reference is
    // enough in both variants.
    EXPECT_EQ(Assets()->Remove(Index(u"Dmm")), S_OK);
    ASSERT_EQ(Sessions()->Remove(Index(u"S1")), S_OK);
    // The driver session went in and out through Sessions(), so its removal there must not leave
    // it behind in the driver session collection.
    EXPECT_EQ(CountOf(DriverSessions().get()), 0);
    // Out of the store, the session no longer holds the asset there.
    EXPECT_EQ(Assets()->Remove(Index(u"Spare")), S_OK);
  }
}

// A session of no store that refers to an asset of the store does not keep it in the store; nor
// does a session that has gone.
TEST_F(SessionReferenceTest, OnlySessionsOfTheStoreKeepAnAssetThere) {
  auto asset = AssetIn(Main(), u"Dmm");
  auto outside = NewSession(u"Outside");
  ASSERT_EQ(outside->putref_HardwareAsset(asset.get()), S_OK);
  EXPECT_EQ(Assets()->Remove(Index(u"Dmm")), S_OK);
  // The asset has left the store, but the outside session still refers to it: removal does not
  // clear references held elsewhere.
  EXPECT_TRUE(SameObject(AssetOf(outside.get()).get(), asset.get()));
  // Drops the outside session before the asset returns, so the second half starts with no session
  // referring to it.
  outside.reset();

  ASSERT_EQ(Assets()->Add(asset.get()), S_OK);
  {
    // The inner scope ends the session's life after it has left the store. Only then does the
    // Remove below show that nothing of it lingers with the asset.
    auto inside = NewDriverSession(u"Inside");
    ASSERT_EQ(inside->putref_HardwareAsset(asset.get()), S_OK);
    ASSERT_EQ(DriverSessions()->Add(inside.get()), S_OK);
    ASSERT_EQ(DriverSessions()->Remove(Index(u"Inside")), S_OK);
  }
  // The session is gone; the asset's referrers must not still count it.
  EXPECT_EQ(Assets()->Remove(Index(u"Dmm")), S_OK);
  EXPECT_EQ(CountOf(Assets().get()), 0);
}

// A session that left the store and came back refers to its asset in the store again, so the
// asset cannot leave under it.
TEST_F(SessionReferenceTest, SessionBackInTheStoreKeepsItsAssetThere) {
  for (bool isDriver : {false, true}) {
    SCOPED_TRACE(isDriver ? "driver session" : "session");
    auto asset = AssetIn(Main(), u"Dmm");
    ComPtr<IZelSession> session;
    if (isDriver) {
      session = ComPtr<IZelSession>(NewDriverSession(u"S1").get());
    } else {
      session = NewSession(u"S1");
    }
    // Set once, before the first Add. When the session comes back, the store has to find the
    // reference the session kept, because no further putref call announces it.
    ASSERT_EQ(session->putref_HardwareAsset(asset.get()), S_OK);
    ASSERT_EQ(Sessions()->Add(session.get()), S_OK);
    ASSERT_EQ(Sessions()->Remove(Index(u"S1")), S_OK);
    // The second Add is the step under test: the Remove before it ended the session's hold on Dmm,
    // and joining again has to restore it.
    ASSERT_EQ(Sessions()->Add(session.get()), S_OK);
    EXPECT_EQ(Assets()->Remove(Index(u"Dmm")), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
    testing_support::TakeErrorRecord();
    // Frees the asset and also clears the name S1, so the driver round can reuse both names in the
    // same store.
    ASSERT_EQ(Sessions()->Remove(Index(u"S1")), S_OK);
    EXPECT_EQ(Assets()->Remove(Index(u"Dmm")), S_OK);
  }
}

// Binding a module sets SoftwareModuleName; none clears it; the module keeps no record of the
// session, so it leaves the store freely.
TEST_F(SessionReferenceTest, SoftwareModuleNameFollowsTheBoundModule) {
  auto module = ModuleIn(Main(), u"Drv");
  auto session = SessionIn(Main(), u"S1");
  // The name is copied at the moment of binding. Here the session takes "Drv", and a later change
  // to the module is not passed on to it.
  ASSERT_EQ(session->putref_SoftwareModule(module.get()), S_OK);
  EXPECT_EQ(Read(session.get(), &IZelSession::get_SoftwareModuleName), u"Drv");
  EXPECT_TRUE(SameObject(ModuleOf(session.get()).get(), module.get()));
  // Renaming the module later leaves the name the session copied.
  ASSERT_EQ(module->put_Name(Bstr(u"Drv2").get()), S_OK);
  EXPECT_EQ(Read(session.get(), &IZelSession::get_SoftwareModuleName), u"Drv");
  ASSERT_EQ(session->putref_SoftwareModule(nullptr), S_OK);
  // Clearing gives an empty string, the same as on a new session, and not null.
  EXPECT_EQ(Read(session.get(), &IZelSession::get_SoftwareModuleName), u"");
  EXPECT_FALSE(ModuleOf(session.get()));
}

}  // namespace
}  // namespace entries_testing
