// The settings a session takes from the software module it is bound to: the first binding copies
// the module's required settings (and the required members of its "Configurable Initial Settings"
// structure), binding a module of the same name again refreshes those copies, binding a module of
// another name or none removes what the previous module brought. Modules leaving and joining the
// store release and rebind the sessions that name them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "entries/data_component_test_support.h"

namespace entries_testing {
namespace {

// The tests treat this name as case-sensitive: a structure called "configurable initial settings"
// counts as some other structure and is neither copied, refreshed nor removed. The clash tests
// also give the name to a String, so a lookup by it does not have to yield a structure.
constexpr const char16_t* kInitialSettings = u"Configurable Initial Settings";
// Nothing here creates an element of this name; the tests only look for its absence. The text has
// to stay equal to the name the binding uses, because ExpectNoPlaceholder would pass for any name
// that does not occur.
constexpr const char16_t* kPlaceholder = u"TemporaryVariable_8C216EB2-FD09-493b-BE70-C72AAF87C640";

// Names and texts are compared as UTF-8 std::string so that gtest prints them readably when a
// check fails, and so that expected lists can be written as plain literals.
std::string U8(std::u16string_view text) {
  return Bstr(text).utf8();
}

// The five kinds that Make can build; structures go through MakeStructure instead. A new kind
// needs an entry in Make's class table and a case in its switch, and a branch in SnapshotOf if its
// value is to be compared.
enum class Kind { Boolean, Integer, Real, String, Api };

// How a non-structure setting is made. Only the fields of its kind are used: value for Boolean,
// Integer and Real; text for String and Api; units for Integer and Real; api (the name of a
// published API of the store) for Api.
struct Def {
  // The entries are written with designated initializers, which C++20 accepts only in declaration
  // order, so moving a field here breaks the tables below. Omitted fields take these defaults: a
  // Def with just a name is an unused Integer of value 0, which a binding does not copy.
  Kind kind = Kind::Integer;
  const char16_t* name = u"";
  const char16_t* usage = u"None";
  // One double serves three kinds. Make casts it to VARIANT_BOOL or LONG, so 42 becomes the
  // Integer 42 and a fraction given for an Integer would be cut off; a Real takes it unchanged.
  double value = 0;
  const char16_t* text = u"";
  const char16_t* units = u"";
  const char16_t* description = u"";
  LONG helpId = 0;
  const char16_t* helpPath = u"";
  const char16_t* key = u"";
  VARIANT_BOOL readOnly = 0;
  // An Api setting that names no API points to "Dmm", as "Port" does in the rebind test. The other
  // kinds ignore the field.
  const char16_t* api = u"Dmm";
};

// An Integer member of a structure.
Def Member(const char16_t* name, const char16_t* usage, double value = 1) {
  // The description repeats the name, so mixed-up members show in a snapshot. The default value 1
  // is relied on by the structure refresh test, which tells a newly copied member (1) from one the
  // session changed (99).
  return Def{.kind = Kind::Integer,
             .name = name,
             .usage = usage,
             .value = value,
             .units = u"V",
             .description = name};
}

// Everything a setting shows through its interfaces, for whole-setting comparisons.
struct Snapshot {
  // The name is not among the fields, so equal snapshots say nothing about it; the tests look up
  // both settings by the same name first. The value is kept as text so that one field can hold
  // that of any kind.
  std::string type, usage, value, units, description;
  LONG helpId = 0;
  std::string helpPath, key;
  VARIANT_BOOL readOnly = 0;
  std::string api;
  // Comparing all fields means that a field added here takes part at once in ExpectCopyOf and in
  // the checks that a setting was left alone. Since type is one of them, an Integer 7 and a Real 7
  // differ although both values read "7".
  bool operator==(const Snapshot&) const = default;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Snapshot. A
// new field should be printed here too, or a mismatch in it would show two texts that look the
// same.
void PrintTo(const Snapshot& s, std::ostream* os) {
  *os << "{" << s.type << " usage=" << s.usage << " value=" << s.value << " units=" << s.units
      << " description=" << s.description << " helpId=" << s.helpId << " helpPath=" << s.helpPath
      << " key=" << s.key << " readOnly=" << s.readOnly << " api=" << s.api << "}";
}

// Reads the common properties first, then asks for the typed interfaces one after another and
// takes value and units from the first that answers. A null component gives the empty snapshot, so
// two missing settings would compare equal; callers that need the setting to exist have to check
// that themselves.
Snapshot SnapshotOf(IZelDataComponent* component) {
  Snapshot s;
  if (!component) return s;
  s.type = U8(Read(component, &IZelDataComponent::get_Type));
  s.usage = U8(Read(component, &IZelDataComponent::get_UsedInSession));
  s.description = U8(Read(component, &IZelDataComponent::get_Description));
  s.helpPath = U8(Read(component, &IZelDataComponent::get_HelpFilePath));
  s.key = U8(Read(component, &IZelDataComponent::get_SoftwareModuleKey));
  EXPECT_EQ(component->get_HelpContextID(&s.helpId), S_OK);
  EXPECT_EQ(component->get_ReadOnly(&s.readOnly), S_OK);
  const ComPtr<IZelDataComponent> held(component);
  // There is no branch for a structure. Its snapshot carries the common properties but neither a
  // value nor its members, which is why a structure and its copy can compare equal although the
  // copy holds fewer members.
  if (auto integer = held.As<IZelInteger>()) {
    LONG value = 0;
    EXPECT_EQ(integer->get_Value(&value), S_OK);
    s.value = std::to_string(value);
    s.units = U8(Read(integer.get(), &IZelInteger::get_Units));
  } else if (auto real = held.As<IZelReal>()) {
    DOUBLE value = 0;
    EXPECT_EQ(real->get_Value(&value), S_OK);
    std::ostringstream text;
    // Seventeen significant digits are enough to tell any two different doubles apart, so equal
    // texts mean equal values. 2.5 still reads "2.5" and 1e6 reads "1000000".
    text << std::setprecision(17) << value;
    s.value = text.str();
    s.units = U8(Read(real.get(), &IZelReal::get_Units));
  } else if (auto boolean = held.As<IZelBoolean>()) {
    VARIANT_BOOL value = 0;
    EXPECT_EQ(boolean->get_Value(&value), S_OK);
    // The raw number is kept rather than true or false, so -1 and 1 count as different values and
    // a copy has to show the very number the original shows.
    s.value = std::to_string(value);
  } else if (auto string = held.As<IZelString>()) {
    s.value = U8(Read(string.get(), &IZelString::get_Value));
  } else if (auto reference = held.As<IZelAPIReference>()) {
    s.value = U8(Read(reference.get(), &IZelAPIReference::get_Value));
    ComPtr<IZelPublishedAPI> api;
    // A reference without an API is expected to answer S_OK with null, which leaves s.api empty.
    // The API enters the snapshot by name, so two API objects of the same name would not be told
    // apart here.
    EXPECT_EQ(reference->get_PublishedAPI(api.put()), S_OK);
    if (api) s.api = U8(Read(api.get(), &IZelPublishedAPI::get_Name));
  }
  return s;
}

// Helpers that return a value check with EXPECT, because gtest's ASSERT macros return without a
// value and so need a void function. A failure is recorded and the test runs on with whatever the
// call left in the pointer.
ComPtr<IZelDataComponentCollection> SettingsOf(IZelSession* session) {
  ComPtr<IZelDataComponentCollection> settings;
  EXPECT_EQ(session->get_DataComponents(settings.put()), S_OK);
  return settings;
}

ComPtr<IZelDataComponentCollection> SettingsOf(IZelSoftwareModule* module) {
  ComPtr<IZelDataComponentCollection> settings;
  EXPECT_EQ(module->get_DataComponents(settings.put()), S_OK);
  return settings;
}

// The element of that name, or none (the failed lookup's record is taken off the thread).
ComPtr<IZelDataComponent> Find(IZelDataComponentCollection* collection, const char16_t* name) {
  ComPtr<IZelDataComponent> element;
  // Any failing result counts as "not there". This lets tests write EXPECT_FALSE(Find(...)) for
  // settings that must be absent, without handling error codes.
  if (FAILED(collection->get_Item(Index(name), element.put()))) {
    testing_support::TakeErrorRecord();
    // Makes sure the caller gets null after a failure, whatever the call did to the output
    // pointer.
    element.reset();
  }
  return element;
}

ComPtr<IZelDataComponent> Find(IZelSession* session, const char16_t* name) {
  // The temporary collection lives until the end of the full expression, so the raw pointer stays
  // valid for the whole lookup.
  return Find(SettingsOf(session).get(), name);
}

// The names a collection holds, sorted.
std::vector<std::string> NamesIn(IZelDataComponentCollection* collection) {
  std::vector<std::string> names;
  const LONG count = CountOf(collection);
  // Positions count from 1 up to and including the count: a collection of three is read at 1, 2
  // and 3.
  for (LONG position = 1; position <= count; ++position) {
    ComPtr<IZelDataComponent> element;
    EXPECT_EQ(collection->get_Item(Index(position), element.put()), S_OK);
    if (element) names.push_back(U8(Read(element.get(), &IZelDataComponent::get_Name)));
  }
  // Sorting makes the result independent of the order in which a binding adds settings. The order
  // is by byte, so capitals come before small letters: "Unused" precedes "configurable initial
  // settings". Expected lists written as literals have to follow the same order.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> NamesIn(IZelSession* session) {
  return NamesIn(SettingsOf(session).get());
}

// The members of the session's "Configurable Initial Settings" structure, or none when it has no
// such structure.
std::optional<std::vector<std::string>> InitialSettingsOf(IZelSession* session) {
  // Keeps three outcomes apart: no structure gives nullopt, a structure without members gives an
  // empty list, and otherwise the sorted names come back. The difference matters because the tests
  // expect no structure at all, not an empty one, when a module has no required member to give.
  auto structure = Find(session, kInitialSettings);
  if (!structure) return std::nullopt;
  auto typed = structure.As<IZelStructure>();
  EXPECT_TRUE(typed) << "the session's element is not a structure";
  if (!typed) return std::nullopt;
  return NamesIn(MembersOf(structure.get()).get());
}

// COM promises a stable pointer only for an object's IUnknown, so pointers to other interfaces are
// not compared directly. Tests use this to tell a setting that was updated in place from one that
// was replaced by an equal copy.
bool SameObject(IUnknown* a, IUnknown* b) {
  return cvplat::IdentityOf(a) == cvplat::IdentityOf(b);
}

// An unbound session is expected to answer S_OK with a null module, so callers can test the result
// for null to see whether a module is bound.
ComPtr<IZelSoftwareModule> ModuleOf(IZelSession* session) {
  ComPtr<IZelSoftwareModule> module;
  EXPECT_EQ(session->get_SoftwareModule(module.put()), S_OK);
  return module;
}

// The name the session recorded when it was bound, which is not always the current name of the
// module from ModuleOf. After a rename it still shows the old name, and after the module has left
// the store it remains while ModuleOf gives null.
std::u16string ModuleNameOf(IZelSession* session) {
  return Read(session, &IZelSession::get_SoftwareModuleName);
}

// Works for Integer settings only. A failed ASSERT leaves just this helper: the failure is
// recorded, but the calling test goes on.
void SetValue(IZelDataComponent* integer, LONG value) {
  auto typed = ComPtr<IZelDataComponent>(integer).As<IZelInteger>();
  ASSERT_TRUE(typed) << "no Integer to set";
  ASSERT_EQ(typed->put_Value(value), S_OK);
}

void SetUsage(IZelDataComponent* component, const char16_t* usage) {
  ASSERT_EQ(component->put_UsedInSession(Bstr(usage).get()), S_OK);
}

// The placeholder the binding works with never stays behind, at the top or in the structure.
void ExpectNoPlaceholder(IZelSession* session) {
  EXPECT_FALSE(Find(session, kPlaceholder));
  auto structure = Find(session, kInitialSettings);
  // In the clash tests the element of this name is a String, so its type is checked before its
  // members are asked for.
  if (structure && structure.As<IZelStructure>()) {
    EXPECT_FALSE(Find(MembersOf(structure.get()).get(), kPlaceholder));
  }
}

// copy is a separate object that shows what original shows, except that it is never read-only.
void ExpectCopyOf(IZelDataComponent* original, IZelDataComponent* copy) {
  // Has to come before the comparison, since SnapshotOf turns a missing copy into an empty
  // snapshot instead of failing.
  ASSERT_TRUE(copy);
  EXPECT_FALSE(SameObject(original, copy));
  Snapshot expected = SnapshotOf(original);
  // A module's Timeout with ReadOnly -1 is thus expected to give a copy with ReadOnly 0,
  // everything else being equal. The mark protects the module's setting and does not travel with
  // the copy.
  expected.readOnly = 0;
  EXPECT_EQ(SnapshotOf(copy), expected);
}

struct SessionKind {
  // Serves as trace text and also as the name of the session put into the store, so the two kinds
  // can be stored side by side in one test.
  const char* label;
  const CLSID* clsid;
  // What the error record names as its source; the same text opens the record's description.
  const char16_t* source;
};

// Tests that loop over this table run the same checks on both session classes, so a rule changed
// for just one of them shows up under its label.
const SessionKind kSessionKinds[] = {
    {"Session", &CLSID_ZelSession, u"Corvane.ZelSession.1"},
    {"DriverSession", &CLSID_ZelDriverSession, u"Corvane.ZelDriverSession.1"},
};

// The module's Timeout as most tests start from it.
const Def kTimeout{.kind = Kind::Integer,
                   .name = u"Timeout",
                   .usage = u"Required",
                   .value = 42,
                   .units = u"ms",
                   .description = u"Time limit",
                   .helpId = 17,
                   .helpPath = u"/opt/dmm/help.txt",
                   .key = u"Dmm.Timeout",
                   .readOnly = -1};

// Builds the objects of a test from Defs. Helpers called New... leave the object outside the store
// and those called Stored... add it. The difference counts: a binding refuses a module that is in
// no store, and a module that joins the store can rebind sessions at that moment.
class SessionSettingsTest : public DataComponentTest {
 protected:
  ComPtr<IZelSessionCollection> Sessions() {
    ComPtr<IZelSessionCollection> sessions;
    EXPECT_EQ(store_->get_Sessions(sessions.put()), S_OK);
    return sessions;
  }
  ComPtr<IZelSoftwareModuleCollection> Modules() {
    ComPtr<IZelSoftwareModuleCollection> modules;
    EXPECT_EQ(store_->get_SoftwareModules(modules.put()), S_OK);
    return modules;
  }

  // A published API of the store under that name, made on first use.
  IZelPublishedAPI* ApiNamed(const char16_t* name) {
    // Looking up a new name inserts a null entry, which is then filled through the reference, so
    // repeated use of a name yields one shared API object. Keys are compared exactly: "Dmm" and
    // "DMM" are two APIs, as the API reference test needs. The map keeps the reference; callers
    // get a borrowed pointer that lasts as long as the fixture.
    auto& api = apis_[name];
    if (!api) api = StoredApi(name);
    return api.get();
  }

  // Sets the value of the kind first, then the common properties, and ReadOnly last. The result
  // belongs to no collection yet.
  ComPtr<IZelDataComponent> Make(const Def& def) {
    // Static, so the table is built once. at() throws for a kind that is missing here, which gtest
    // reports as a failed test.
    static const std::map<Kind, const CLSID*> classes = {
        {Kind::Boolean, &CLSID_ZelBoolean},  {Kind::Integer, &CLSID_ZelInteger},
        {Kind::Real, &CLSID_ZelReal},        {Kind::String, &CLSID_ZelString},
        {Kind::Api, &CLSID_ZelAPIReference},
    };
    auto component = NewComponent(*classes.at(def.kind), def.name);
    if (!component) return component;
    switch (def.kind) {
      case Kind::Boolean:
        // The cast keeps the number as it is: a Def value of 1 is passed on as 1, not turned into
        // VARIANT_TRUE, which is -1. The tables use both.
        EXPECT_EQ(component.As<IZelBoolean>()->put_Value(static_cast<VARIANT_BOOL>(def.value)),
                  S_OK);
        break;
      case Kind::Integer: {
        auto integer = component.As<IZelInteger>();
        EXPECT_EQ(integer->put_Units(Bstr(def.units).get()), S_OK);
        EXPECT_EQ(integer->put_Value(static_cast<LONG>(def.value)), S_OK);
        break;
      }
      case Kind::Real: {
        auto real = component.As<IZelReal>();
        EXPECT_EQ(real->put_Units(Bstr(def.units).get()), S_OK);
        EXPECT_EQ(real->put_Value(def.value), S_OK);
        break;
      }
      case Kind::String:
        EXPECT_EQ(component.As<IZelString>()->put_Value(Bstr(def.text).get()), S_OK);
        break;
      case Kind::Api: {
        auto reference = component.As<IZelAPIReference>();
        EXPECT_EQ(reference->put_Value(Bstr(def.text).get()), S_OK);
        EXPECT_EQ(reference->putref_PublishedAPI(ApiNamed(def.api)), S_OK);
        break;
      }
    }
    EXPECT_EQ(component->put_Description(Bstr(def.description).get()), S_OK);
    EXPECT_EQ(component->put_HelpContextID(def.helpId), S_OK);
    EXPECT_EQ(component->put_HelpFilePath(Bstr(def.helpPath).get()), S_OK);
    EXPECT_EQ(component->put_SoftwareModuleKey(Bstr(def.key).get()), S_OK);
    EXPECT_EQ(component->put_UsedInSession(Bstr(def.usage).get()), S_OK);
    // Comes after the other properties so that the helper does not depend on whether a read-only
    // setting still accepts changes.
    EXPECT_EQ(component->put_ReadOnly(def.readOnly), S_OK);
    return component;
  }

  // A structure with descriptive properties of its own and these members.
  ComPtr<IZelDataComponent> MakeStructure(const char16_t* name, const std::vector<Def>& members) {
    auto structure = NewComponent(CLSID_ZelStructure, name);
    // These four properties are fixed and differ from the defaults, so a copied structure that
    // lost one of them is noticed by ExpectCopyOf.
    EXPECT_EQ(structure->put_Description(Bstr(u"Settings of the driver").get()), S_OK);
    EXPECT_EQ(structure->put_HelpContextID(5), S_OK);
    EXPECT_EQ(structure->put_HelpFilePath(Bstr(u"/opt/dmm/settings.txt").get()), S_OK);
    EXPECT_EQ(structure->put_SoftwareModuleKey(Bstr(u"Dmm.Settings").get()), S_OK);
    auto nested = MembersOf(structure.get());
    // Members are made by Make and so cannot be structures themselves. A test that needs a nested
    // structure adds it through MembersOf afterwards.
    for (const Def& member : members) EXPECT_EQ(nested->Add(Make(member).get()), S_OK);
    return structure;
  }

  void AddTo(IZelDataComponentCollection* collection, const std::vector<Def>& settings) {
    for (const Def& setting : settings) EXPECT_EQ(collection->Add(Make(setting).get()), S_OK);
  }

  // The module is not in a store when it is returned, so tests can go on completing its settings
  // before they add it.
  ComPtr<IZelSoftwareModule> NewModule(const char16_t* name,
                                       const std::vector<Def>& settings = {}) {
    auto module = Create<IZelSoftwareModule>(CLSID_ZelSoftwareModule);
    if (!module) return module;
    EXPECT_EQ(module->put_Name(Bstr(name).get()), S_OK);
    AddTo(SettingsOf(module.get()).get(), settings);
    return module;
  }

  ComPtr<IZelSoftwareModule> StoredModule(const char16_t* name,
                                          const std::vector<Def>& settings = {}) {
    // The settings go in before the module joins the store, because joining can bind sessions at
    // once. A successor named "Dmm" is copied from while Add runs; settings added to it later
    // would reach those sessions only at their next binding.
    auto module = NewModule(name, settings);
    if (module) {
      EXPECT_EQ(Modules()->Add(module.get()), S_OK);
    }
    return module;
  }

  // The settings passed here are in the session before any binding and so stand for those the user
  // made, as opposed to copies from a module.
  ComPtr<IZelSession> NewSession(const char16_t* name, const CLSID& clsid = CLSID_ZelSession,
                                 const std::vector<Def>& settings = {}) {
    auto session = Create<IZelSession>(clsid);
    if (!session) return session;
    EXPECT_EQ(session->put_Name(Bstr(name).get()), S_OK);
    AddTo(SettingsOf(session.get()).get(), settings);
    return session;
  }

  ComPtr<IZelSession> StoredSession(const char16_t* name, const CLSID& clsid = CLSID_ZelSession,
                                    const std::vector<Def>& settings = {}) {
    auto session = NewSession(name, clsid, settings);
    if (session) {
      EXPECT_EQ(Sessions()->Add(session.get()), S_OK);
    }
    return session;
  }

  // Replaces the module's top-level setting of def's name by a new one made from def.
  void Redefine(IZelSoftwareModule* module, const Def& def) {
    // The old setting is removed and a new object added, since a component cannot change its kind.
    // Sessions bound to the module see nothing of this until they are bound again. If no setting
    // has that name, the ASSERT stops before the Add.
    auto settings = SettingsOf(module);
    ASSERT_EQ(settings->Remove(Index(def.name)), S_OK);
    ASSERT_EQ(settings->Add(Make(def).get()), S_OK);
  }

  std::map<std::u16string, ComPtr<IZelPublishedAPI>> apis_;
};

// --- first binding ---------------------------------------------------------------------------

// Which of the module's settings a session copies: only the non-structure "Required" ones, the
// word compared without regard to case, each with its value, units, descriptive properties and
// published API, never read-only.
TEST_F(SessionSettingsTest, FirstBindingCopiesTheRequiredSettingsOnly) {
  struct Case {
    Def def;
    bool copied;
  };
  // The first five entries are copied and hold one setting of each kind; the last five are not and
  // again hold one of each kind. So it is the use that decides, never the kind. Timeout and Label
  // are read-only in the module, with -1 and 1, which shows that the mark is dropped in both
  // forms.
  const Case cases[] = {
      {kTimeout, true},
      {{.kind = Kind::Real,
        .name = u"Gain",
        .usage = u"required",
        .value = 2.5,
        .units = u"dB",
        .description = u"Input gain",
        .helpId = 3,
        .helpPath = u"g.txt",
        .key = u"Dmm.Gain"},
       true},
      {{.kind = Kind::String,
        .name = u"Label",
        .usage = u"REQUIRED",
        .text = u"front",
        .description = u"Panel label",
        .readOnly = 1},
       true},
      {{.kind = Kind::Boolean,
        .name = u"Autozero",
        .usage = u"Required",
        .value = 1,
        .description = u"Zero before each reading",
        .helpId = -4},
       true},
      {{.kind = Kind::Api,
        .name = u"Interface",
        .usage = u"Required",
        .text = u"primary",
        .description = u"Implemented API",
        .api = u"Dmm"},
       true},
      {{.kind = Kind::String, .name = u"Mode", .usage = u"Optional", .text = u"dc"}, false},
      {{.kind = Kind::Real, .name = u"Range", .usage = u"optional", .value = 10, .units = u"V"},
       false},
      {{.kind = Kind::Boolean, .name = u"Flag", .usage = u"None", .value = -1}, false},
      {{.kind = Kind::Integer, .name = u"Retries", .usage = u"NONE", .value = 3}, false},
      {{.kind = Kind::Api, .name = u"Extra", .usage = u"Optional", .api = u"Scope"}, false},
  };
  std::vector<Def> defs;
  for (const Case& c : cases) defs.push_back(c.def);
  // The module has to be in the store before the sessions are bound, because a binding refuses a
  // module that belongs to no store.
  auto module = StoredModule(u"Dmm", defs);
  auto moduleSettings = SettingsOf(module.get());
  // Ten here, and compared again after both sessions were bound: settings must be copied and not
  // moved out of the module.
  const LONG moduleCount = CountOf(moduleSettings.get());

  for (const SessionKind& kind : kSessionKinds) {
    SCOPED_TRACE(kind.label);
    auto session = StoredSession(Bstr::FromUtf8(kind.label).get(), *kind.clsid);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->putref_SoftwareModule(module.get()), S_OK);

    // Collects the names that should have arrived. The lookups in the loop cover the names of the
    // table; the comparison after it also catches a setting that came in twice or from nowhere.
    std::vector<std::string> expectedNames;
    for (const Case& c : cases) {
      SCOPED_TRACE(U8(c.def.name));
      auto copy = Find(session.get(), c.def.name);
      if (c.copied) {
        expectedNames.push_back(U8(c.def.name));
        ExpectCopyOf(Find(moduleSettings.get(), c.def.name).get(), copy.get());
      } else {
        EXPECT_FALSE(copy);
      }
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(NamesIn(session.get()), expectedNames);
    EXPECT_EQ(ModuleNameOf(session.get()), u"Dmm");
    EXPECT_TRUE(SameObject(ModuleOf(session.get()).get(), module.get()));

    // The copies are the session's own: changing one leaves the module's setting alone.
    SetValue(Find(session.get(), u"Timeout").get(), 99);
    // 42 is the value in kTimeout. Had the session received the module's own object instead of a
    // copy, 99 would appear here.
    EXPECT_EQ(SnapshotOf(Find(moduleSettings.get(), u"Timeout").get()).value, "42");
  }
  EXPECT_EQ(CountOf(moduleSettings.get()), moduleCount);
}

// A setting the session already holds under the name of a required module setting is replaced,
// whatever its kind and use; its other settings stay as they are, also one named like an optional
// module setting.
TEST_F(SessionSettingsTest, FirstBindingReplacesSessionSettingsOfTheSameName) {
  // Timeout, Gain and Label clash with required module settings of another kind, Mode clashes with
  // an optional one, and Own and OwnRequired clash with nothing. The uses vary so that a
  // replacement cannot depend on the use the session gave its setting.
  const Def sessionOwn[] = {
      {.kind = Kind::String, .name = u"Timeout", .usage = u"None", .text = u"old"},
      {.kind = Kind::Boolean, .name = u"Gain", .usage = u"Required", .value = -1},
      {.kind = Kind::Integer, .name = u"Label", .usage = u"Optional", .value = 8, .units = u"ms"},
      {.kind = Kind::String, .name = u"Mode", .usage = u"None", .text = u"mine"},
      {.kind = Kind::Integer, .name = u"Own", .usage = u"Optional", .value = 5},
      {.kind = Kind::Integer, .name = u"OwnRequired", .usage = u"Required", .value = 6},
  };
  auto module = StoredModule(
      u"Dmm",
      {kTimeout,
       {.kind = Kind::Real, .name = u"Gain", .usage = u"Required", .value = 2.5, .units = u"dB"},
       {.kind = Kind::String, .name = u"Label", .usage = u"Required", .text = u"front"},
       {.kind = Kind::String, .name = u"Mode", .usage = u"Optional", .text = u"dc"}});
  auto session = StoredSession(u"Bench", CLSID_ZelSession,
                               std::vector<Def>(std::begin(sessionOwn), std::end(sessionOwn)));
  // The pointers are taken before the binding and held throughout, so a later SameObject check
  // proves that the element itself stayed and was not exchanged for an equal one.
  auto mode = Find(session.get(), u"Mode");
  auto own = Find(session.get(), u"Own");
  const Snapshot modeBefore = SnapshotOf(mode.get());
  const Snapshot ownBefore = SnapshotOf(own.get());

  // A session never bound has brought nothing from a module: binding none removes nothing.
  EXPECT_EQ(session->putref_SoftwareModule(nullptr), S_OK);
  // OwnRequired and Gain are required and still stay. Binding none clears required and optional
  // settings only for a session that recorded a module before, and this one has an empty name.
  EXPECT_EQ(NamesIn(session.get()),
            (std::vector<std::string>{"Gain", "Label", "Mode", "Own", "OwnRequired", "Timeout"}));
  EXPECT_EQ(ModuleNameOf(session.get()), u"");

  EXPECT_EQ(session->putref_SoftwareModule(module.get()), S_OK);

  auto moduleSettings = SettingsOf(module.get());
  // The module's kind wins: the Boolean Gain becomes the Real 2.5 dB, and the Integer Label
  // becomes the String "front".
  for (const char16_t* name : {u"Timeout", u"Gain", u"Label"}) {
    SCOPED_TRACE(U8(name));
    ExpectCopyOf(Find(moduleSettings.get(), name).get(), Find(session.get(), name).get());
  }
  // The module's Mode is optional and therefore not brought, so the session keeps its own with the
  // text "mine" instead of "dc".
  EXPECT_TRUE(SameObject(Find(session.get(), u"Mode").get(), mode.get()));
  EXPECT_EQ(SnapshotOf(mode.get()), modeBefore);
  EXPECT_TRUE(SameObject(Find(session.get(), u"Own").get(), own.get()));
  EXPECT_EQ(SnapshotOf(own.get()), ownBefore);
  // OwnRequired survives the first binding although the module does not declare it. Binding the
  // same module once more would remove it, as SecondBindingDropsUndeclaredRequiredSettings shows
  // for such settings.
  EXPECT_EQ(NamesIn(session.get()),
            (std::vector<std::string>{"Gain", "Label", "Mode", "Own", "OwnRequired", "Timeout"}));
}

// --- the "Configurable Initial Settings" structure on first binding ----------------------------

struct StructureCopyCase {
  // Becomes part of the test name through the generator below, so it has to be unique in its table
  // and made of letters and digits.
  const char* label;
  std::vector<Def> members;  // of the module's structure
  bool nestedStructure;      // the module's structure also holds a structure with a required member
  std::optional<std::vector<std::string>> expected;  // the session's structure; none: no structure
};

void PrintTo(const StructureCopyCase& c, std::ostream* os) {
  *os << c.label;
}

// A structure reaches the session only if it has something to bring. Without a required member
// directly inside it, the session gets no structure rather than an empty one, and a required
// member one level deeper in "Inner" does not count.
const StructureCopyCase kStructureCopyCases[] = {
    {"RequiredAndOptional",
     {Member(u"A", u"Required", 5), Member(u"B", u"Optional"), Member(u"C", u"None")},
     false,
     std::vector<std::string>{"A"}},
    {"RequiredInAnyCase",
     {Member(u"A", u"Required"), Member(u"Z", u"rEQUIRED"), Member(u"B", u"Optional")},
     false,
     std::vector<std::string>{"A", "Z"}},
    {"NoRequiredMember", {Member(u"B", u"Optional"), Member(u"C", u"None")}, false, std::nullopt},
    {"NestedStructureSkipped", {Member(u"A", u"Required")}, true, std::vector<std::string>{"A"}},
    {"OnlyANestedStructureRequires", {Member(u"B", u"Optional")}, true, std::nullopt},
};

class SessionSettingsStructureCopyTest : public SessionSettingsTest,
                                         public ::testing::WithParamInterface<StructureCopyCase> {};

TEST_P(SessionSettingsStructureCopyTest, OnlyRequiredMembersOfTheNamedStructureAreCopied) {
  const StructureCopyCase& c = GetParam();
  // Starts outside the store and is added only when all its structures are in place, so that the
  // binding meets the complete module.
  auto module = NewModule(u"Dmm", {kTimeout});
  auto moduleSettings = SettingsOf(module.get());
  auto structure = MakeStructure(kInitialSettings, c.members);
  if (c.nestedStructure) {
    ASSERT_EQ(
        MembersOf(structure.get())->Add(MakeStructure(u"Inner", {Member(u"X", u"Required")}).get()),
        S_OK);
  }
  ASSERT_EQ(moduleSettings->Add(structure.get()), S_OK);
  // Other structures are never looked into, also one whose name differs only in case.
  ASSERT_EQ(moduleSettings->Add(MakeStructure(u"Other", {Member(u"R", u"Required")}).get()), S_OK);
  ASSERT_EQ(moduleSettings->Add(
                MakeStructure(u"configurable initial settings", {Member(u"L", u"Required")}).get()),
            S_OK);
  ASSERT_EQ(Modules()->Add(module.get()), S_OK);
  auto session = StoredSession(u"Bench");

  EXPECT_EQ(session->putref_SoftwareModule(module.get()), S_OK);

  EXPECT_EQ(InitialSettingsOf(session.get()), c.expected);
  // The module's structure must be untouched by the copying. "RequiredAndOptional" still has its 3
  // members, and "NestedStructureSkipped" has 1 + 1 = 2, counting "Inner".
  EXPECT_EQ(CountOf(MembersOf(structure.get()).get()),
            static_cast<LONG>(c.members.size() + (c.nestedStructure ? 1 : 0)));
  // Timeout is copied whatever happens to the structure. "Other" and the structure named in small
  // letters must not turn up, although both hold a required member.
  const std::vector<std::string> topLevel =
      c.expected ? std::vector<std::string>{"Configurable Initial Settings", "Timeout"}
                 : std::vector<std::string>{"Timeout"};
  EXPECT_EQ(NamesIn(session.get()), topLevel);
  ExpectNoPlaceholder(session.get());
  if (!c.expected) return;

  // The session's structure is a copy with the module's descriptive properties and copies of the
  // required members.
  auto copy = Find(session.get(), kInitialSettings);
  ASSERT_TRUE(copy.As<IZelStructure>());
  // Passes although the copy may hold fewer members, because a structure's snapshot leaves the
  // members out. It compares the type, the use and the descriptive properties that MakeStructure
  // gave; the loop below compares the members.
  ExpectCopyOf(structure.get(), copy.get());
  auto moduleMembers = MembersOf(structure.get());
  auto sessionMembers = MembersOf(copy.get());
  for (const std::string& name : *c.expected) {
    SCOPED_TRACE(name);
    const Bstr member = Bstr::FromUtf8(name);
    ExpectCopyOf(Find(moduleMembers.get(), member.get()).get(),
                 Find(sessionMembers.get(), member.get()).get());
  }
}

// The last argument builds the test name from the label, so a failure names its case instead of an
// index.
INSTANTIATE_TEST_SUITE_P(SessionSettings, SessionSettingsStructureCopyTest,
                         ::testing::ValuesIn(kStructureCopyCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A structure the session holds before its first binding takes the module's required members,
// replacing members of the same name, and keeps its own.
TEST_F(SessionSettingsTest, FirstBindingFillsTheSessionsOwnStructure) {
  auto module = NewModule(u"Dmm");
  auto moduleStructure =
      MakeStructure(kInitialSettings, {Member(u"A", u"Required", 5), Member(u"B", u"Optional")});
  ASSERT_EQ(SettingsOf(module.get())->Add(moduleStructure.get()), S_OK);
  ASSERT_EQ(Modules()->Add(module.get()), S_OK);

  auto session = StoredSession(u"Bench");
  // A is a String here but an Integer in the module, so its replacement shows in the type as well.
  // X exists only in the session and must keep its 7.
  auto own = MakeStructure(kInitialSettings,
                           {{.kind = Kind::String, .name = u"A", .usage = u"None", .text = u"old"},
                            Member(u"X", u"None", 7)});
  ASSERT_EQ(SettingsOf(session.get())->Add(own.get()), S_OK);

  EXPECT_EQ(session->putref_SoftwareModule(module.get()), S_OK);

  auto structure = Find(session.get(), kInitialSettings);
  // The session's own structure is filled in place, so pointers to it stay good. Replacing the
  // whole structure would lose X.
  EXPECT_TRUE(SameObject(structure.get(), own.get()));
  EXPECT_EQ(InitialSettingsOf(session.get()), (std::vector<std::string>{"A", "X"}));
  ExpectCopyOf(Find(MembersOf(moduleStructure.get()).get(), u"A").get(),
               Find(MembersOf(own.get()).get(), u"A").get());
  EXPECT_EQ(SnapshotOf(Find(MembersOf(own.get()).get(), u"X").get()).value, "7");
  ExpectNoPlaceholder(session.get());
}

// --- binding a module of the same name again: refresh ------------------------------------------

// After the first binding the session sets its copy of Timeout to 99, marks it read-only and gives
// it a use of its own; then the module's Timeout changes and the session is bound again.
enum class Outcome {
  kRefreshed,  // value, units and ReadOnly the session's; descriptive properties the module's
  kReplaced,   // a copy of the module's new setting
  kLeftAlone,  // exactly as before the second binding
};

// The session's use is set on the copy before the second binding and the module's is part of
// moduleAfter. They are separate fields because the outcome depends on both.
struct KindRefreshCase {
  const char* label;
  const char16_t* sessionUsage;
  Def moduleAfter;
  Outcome outcome;
};

void PrintTo(const KindRefreshCase& c, std::ostream* os) {
  *os << c.label;
}

// The value 7 differs from the module's first 42 and from the session's 99, so the number found
// afterwards tells where it came from. All descriptive properties differ from those in kTimeout.
// The text matters only for a String; the other kinds ignore it.
Def Redefined(Kind kind, const char16_t* usage, const char16_t* units, double value = 7) {
  return Def{.kind = kind,
             .name = u"Timeout",
             .usage = usage,
             .value = value,
             .text = u"slow",
             .units = units,
             .description = u"Changed limit",
             .helpId = 18,
             .helpPath = u"/opt/dmm/help2.txt",
             .key = u"Dmm.Limit",
             .readOnly = -1};
}

// The cases follow three rules. A module setting of use "None" leaves the copy alone. Otherwise,
// if the kind is the same and the units match in any letter case, the copy is refreshed whatever
// its use. If kind or units differ, it is replaced when the session's own use is "Required" in any
// case, and left alone when it is not.
const KindRefreshCase kKindRefreshCases[] = {
    {"DescriptionsChange", u"Required", Redefined(Kind::Integer, u"Required", u"ms"),
     Outcome::kRefreshed},
    {"UnitsDifferOnlyInCase", u"Required", Redefined(Kind::Integer, u"Required", u"MS"),
     Outcome::kRefreshed},
    {"SessionUseRefreshed", u"None", Redefined(Kind::Integer, u"Required", u"Ms"),
     Outcome::kRefreshed},
    {"ModuleNowOptional", u"Required", Redefined(Kind::Integer, u"Optional", u"ms"),
     Outcome::kRefreshed},
    {"ModuleNowUnused", u"Required", Redefined(Kind::Integer, u"None", u"s"), Outcome::kLeftAlone},
    {"UnitsChange", u"Required", Redefined(Kind::Integer, u"Required", u"s"), Outcome::kReplaced},
    {"UnitsChangeOptional", u"Optional", Redefined(Kind::Integer, u"Required", u"s"),
     Outcome::kLeftAlone},
    {"UnitsChangeUnused", u"None", Redefined(Kind::Integer, u"Required", u"s"),
     Outcome::kLeftAlone},
    {"IntegerBecomesReal", u"Required", Redefined(Kind::Real, u"Required", u"ms", 7.5),
     Outcome::kReplaced},
    {"IntegerBecomesRealOptional", u"Optional", Redefined(Kind::Real, u"Required", u"ms", 7.5),
     Outcome::kLeftAlone},
    {"IntegerBecomesRealUnused", u"None", Redefined(Kind::Real, u"Required", u"ms", 7.5),
     Outcome::kLeftAlone},
    {"IntegerBecomesString", u"Required", Redefined(Kind::String, u"Required", u""),
     Outcome::kReplaced},
    {"IntegerBecomesBoolean", u"required", Redefined(Kind::Boolean, u"Required", u"", 1),
     Outcome::kReplaced},
    // The session's use decides: its required copy is replaced although the module's is optional.
    {"IntegerBecomesOptionalReal", u"Required", Redefined(Kind::Real, u"Optional", u"ms", 7.5),
     Outcome::kReplaced},
};

class SessionSettingsKindRefreshTest : public SessionSettingsTest,
                                       public ::testing::WithParamInterface<KindRefreshCase> {};

TEST_P(SessionSettingsKindRefreshTest, SecondBindingRefreshesOrReplacesTheCopy) {
  const KindRefreshCase& c = GetParam();
  auto module = StoredModule(u"Dmm", {kTimeout});
  auto session = StoredSession(u"Bench");
  ASSERT_EQ(session->putref_SoftwareModule(module.get()), S_OK);
  // Held across the second binding, so that updating the copy in place and exchanging it can be
  // told apart.
  auto copy = Find(session.get(), u"Timeout");
  ASSERT_TRUE(copy);
  SetValue(copy.get(), 99);
  // The refreshed cases still expect new descriptive properties on this copy, so the mark must not
  // keep a refresh from writing them, and the refresh must not clear the mark.
  ASSERT_EQ(copy->put_ReadOnly(-1), S_OK);
  SetUsage(copy.get(), c.sessionUsage);
  // Taken after the session's changes and before the module's, so it holds 99, "ms", ReadOnly -1
  // and the use of the case.
  const Snapshot before = SnapshotOf(copy.get());

  Redefine(module.get(), c.moduleAfter);
  EXPECT_EQ(session->putref_SoftwareModule(module.get()), S_OK);

  auto now = Find(session.get(), u"Timeout");
  ASSERT_TRUE(now);
  auto moduleTimeout = Find(SettingsOf(module.get()).get(), u"Timeout");
  switch (c.outcome) {
    case Outcome::kRefreshed: {
      EXPECT_TRUE(SameObject(now.get(), copy.get()));
      // Starts from what the module shows now and puts back the three properties that belong to
      // the session. For "UnitsDifferOnlyInCase" this gives the description "Changed limit" and
      // help id 18, but still the value 99 and the units "ms", not "MS".
      Snapshot expected = SnapshotOf(moduleTimeout.get());
      expected.value = before.value;
      expected.units = before.units;
      expected.readOnly = before.readOnly;
      EXPECT_EQ(SnapshotOf(now.get()), expected);
      break;
    }
    // The session's 99 and its read-only mark are given up: after "UnitsChange" the setting shows
    // 7 in "s" and ReadOnly 0.
    case Outcome::kReplaced:
      ExpectCopyOf(moduleTimeout.get(), now.get());
      break;
    case Outcome::kLeftAlone:
      EXPECT_TRUE(SameObject(now.get(), copy.get()));
      EXPECT_EQ(SnapshotOf(now.get()), before);
      break;
  }
  // In every outcome there is exactly one Timeout; a replacement must not be added beside the old
  // copy.
  EXPECT_EQ(NamesIn(session.get()), std::vector<std::string>{"Timeout"});
  EXPECT_EQ(ModuleNameOf(session.get()), u"Dmm");
}

INSTANTIATE_TEST_SUITE_P(SessionSettings, SessionSettingsKindRefreshTest,
                         ::testing::ValuesIn(kKindRefreshCases),
                         [](const auto& info) { return std::string(info.param.label); });

// An API reference is refreshed while the published APIs of module and session bear the same name
// in any case; another name replaces the session's copy.
TEST_F(SessionSettingsTest, ApiReferenceRefreshComparesTheApiNames) {
  struct Case {
    const char16_t* moduleApi;  // the module's reference points here at the second binding
    bool replaced;
  };
  // "DMM" is a different API object from "Dmm", so the second case shows that the names are
  // compared, without regard to case, and not the objects.
  const Case cases[] = {{u"Dmm", false}, {u"DMM", false}, {u"Scope", true}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.moduleApi));
    const Bstr moduleName = Bstr::FromUtf8("Driver" + std::to_string(round));
    // The objects of earlier rounds stay in the store, so each round needs names of its own. The
    // increment sits in the second use, which gives both names the same number: Driver0 with
    // Bench0, then Driver1 with Bench1.
    const Bstr sessionName = Bstr::FromUtf8("Bench" + std::to_string(round++));
    auto module = StoredModule(moduleName.get(), {{.kind = Kind::Api,
                                                   .name = u"Interface",
                                                   .usage = u"Required",
                                                   .text = u"primary",
                                                   .description = u"first",
                                                   .api = u"Dmm"}});
    auto session = StoredSession(sessionName.get());
    ASSERT_EQ(session->putref_SoftwareModule(module.get()), S_OK);
    auto copy = Find(session.get(), u"Interface");
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy.As<IZelAPIReference>()->put_Value(Bstr(u"mine").get()), S_OK);

    auto moduleReference = Find(SettingsOf(module.get()).get(), u"Interface");
    // Changes the module's reference in place, unlike Redefine, so moduleReference can still be
    // used for the comparison after the binding.
    ASSERT_EQ(moduleReference.As<IZelAPIReference>()->putref_PublishedAPI(ApiNamed(c.moduleApi)),
              S_OK);
    ASSERT_EQ(moduleReference->put_Description(Bstr(u"second").get()), S_OK);
    EXPECT_EQ(session->putref_SoftwareModule(module.get()), S_OK);

    auto now = Find(session.get(), u"Interface");
    if (c.replaced) {
      ExpectCopyOf(moduleReference.get(), now.get());
    } else {
      EXPECT_TRUE(SameObject(now.get(), copy.get()));
      const Snapshot s = SnapshotOf(now.get());
      EXPECT_EQ(s.value, "mine");
      // For the case "DMM" the session keeps pointing to its own API "Dmm": a refresh takes over
      // the description but neither the value nor the API.
      EXPECT_EQ(s.api, "Dmm");
      EXPECT_EQ(s.description, "second");
    }
  }
}

// Settings the module no longer declares: the session's required ones go (also those the session
// made itself), optional and unused ones and other structures stay; a required setting the session
// lost comes back, one the module newly requires is added.
TEST_F(SessionSettingsTest, SecondBindingDropsUndeclaredRequiredSettings) {
  auto module = StoredModule(
      u"Dmm",
      {kTimeout,
       {.kind = Kind::Real, .name = u"Gain", .usage = u"Required", .value = 2.5, .units = u"dB"},
       {.kind = Kind::String, .name = u"Mode", .usage = u"Optional", .text = u"dc"}});
  auto session = StoredSession(u"Bench");
  ASSERT_EQ(session->putref_SoftwareModule(module.get()), S_OK);
  auto sessionSettings = SettingsOf(session.get());
  // The three Extra settings are added in a row. Code that removes by position and still steps
  // forward after a removal would skip Extra2, so this also guards the way the session's settings
  // are walked.
  AddTo(sessionSettings.get(),
        {Member(u"Extra1", u"Required"), Member(u"Extra2", u"REQUIRED"),
         Member(u"Extra3", u"Required"), Member(u"Opt", u"Optional"), Member(u"Unused", u"None")});
  ASSERT_EQ(sessionSettings->Add(MakeStructure(u"Other", {Member(u"R", u"Required")}).get()), S_OK);
  // The session loses a setting the module still requires, which the next binding has to bring
  // back.
  ASSERT_EQ(sessionSettings->Remove(Index(u"Gain")), S_OK);

  auto moduleSettings = SettingsOf(module.get());
  ASSERT_EQ(moduleSettings->Remove(Index(u"Timeout")), S_OK);
  AddTo(moduleSettings.get(), {Member(u"Fresh", u"Required", 3), Member(u"Later", u"Optional")});
  EXPECT_EQ(session->putref_SoftwareModule(module.get()), S_OK);

  // Timeout and the three Extras are required and no longer declared, so they go. Gain returns and
  // Fresh arrives. Opt and Unused stay because of their use. Later is merely optional in the
  // module and is not brought.
  EXPECT_EQ(NamesIn(session.get()),
            (std::vector<std::string>{"Fresh", "Gain", "Opt", "Other", "Unused"}));
  ExpectCopyOf(Find(moduleSettings.get(), u"Fresh").get(), Find(session.get(), u"Fresh").get());
  ExpectCopyOf(Find(moduleSettings.get(), u"Gain").get(), Find(session.get(), u"Gain").get());
  auto other = Find(session.get(), u"Other");
  ASSERT_TRUE(other);
  // R is required and unknown to the module, yet stays: clearing undeclared members is confined to
  // the structure named by kInitialSettings.
  EXPECT_EQ(NamesIn(MembersOf(other.get()).get()), std::vector<std::string>{"R"});
}

// --- the "Configurable Initial Settings" structure on refresh ----------------------------------

struct StructureRefreshCase {
  const char* label;
  std::optional<std::vector<Def>> moduleBefore;  // the module's structure; none: it has none
  std::vector<Def> sessionAdds;                  // members the session adds after the first binding
  std::optional<std::vector<Def>> moduleAfter;
  std::optional<std::vector<std::string>> expected;  // the session's structure after the second
};

void PrintTo(const StructureRefreshCase& c, std::ostream* os) {
  *os << c.label;
}

// Members follow the same rules as top-level settings, and the structure itself goes once it is
// empty. In "OwnMemberKeepsTheDroppedStructure" A and Z are removed but X keeps the structure
// alive; in "NoRequiredMemberLeft" A goes, the optional B is not brought, and so nothing remains.
const StructureRefreshCase kStructureRefreshCases[] = {
    {"UnchangedStructure",
     std::vector<Def>{Member(u"A", u"Required"), Member(u"B", u"Optional")},
     {},
     std::vector<Def>{Member(u"A", u"Required"), Member(u"B", u"Optional")},
     std::vector<std::string>{"A"}},
    {"AllRequiredAndDropped",
     std::vector<Def>{Member(u"A", u"Required"), Member(u"Z", u"Required")},
     {},
     std::nullopt,
     std::nullopt},
    {"OwnMemberKeepsTheDroppedStructure",
     std::vector<Def>{Member(u"A", u"Required"), Member(u"Z", u"Required")},
     {Member(u"X", u"None")},
     std::nullopt,
     std::vector<std::string>{"X"}},
    {"NewRequiredMemberJoins",
     std::vector<Def>{Member(u"A", u"Required")},
     {},
     std::vector<Def>{Member(u"A", u"Required"), Member(u"N", u"Required"),
                      Member(u"O", u"Optional")},
     std::vector<std::string>{"A", "N"}},
    {"UndeclaredRequiredMemberGoes",
     std::vector<Def>{Member(u"A", u"Required"), Member(u"Z", u"Required")},
     {Member(u"X", u"None"), Member(u"Y", u"Required")},
     std::vector<Def>{Member(u"A", u"Required")},
     std::vector<std::string>{"A", "X"}},
    {"MemberNowOptionalStays",
     std::vector<Def>{Member(u"A", u"Required"), Member(u"Z", u"Required")},
     {},
     std::vector<Def>{Member(u"A", u"Required"), Member(u"Z", u"Optional")},
     std::vector<std::string>{"A", "Z"}},
    {"NoRequiredMemberLeft",
     std::vector<Def>{Member(u"A", u"Required")},
     {},
     std::vector<Def>{Member(u"B", u"Optional")},
     std::nullopt},
    {"StructureAppears",
     std::nullopt,
     {},
     std::vector<Def>{Member(u"A", u"Required"), Member(u"B", u"None")},
     std::vector<std::string>{"A"}},
    {"StructureWithoutRequiredMemberAppears",
     std::nullopt,
     {},
     std::vector<Def>{Member(u"B", u"Optional")},
     std::nullopt},
};

class SessionSettingsStructureRefreshTest
    : public SessionSettingsTest,
      public ::testing::WithParamInterface<StructureRefreshCase> {
 protected:
  // Puts a new structure object in place of the old one, or just removes the old one when members
  // is empty of a value. The lookup comes first because the asserted Remove would fail on a module
  // that has no structure yet.
  void SetStructure(IZelSoftwareModule* module, const std::optional<std::vector<Def>>& members) {
    auto settings = SettingsOf(module);
    if (Find(settings.get(), kInitialSettings)) {
      ASSERT_EQ(settings->Remove(Index(kInitialSettings)), S_OK);
    }
    if (members) {
      ASSERT_EQ(settings->Add(MakeStructure(kInitialSettings, *members).get()), S_OK);
    }
  }
};

TEST_P(SessionSettingsStructureRefreshTest, SecondBindingUpdatesTheStructure) {
  const StructureRefreshCase& c = GetParam();
  // Adding the structure after the module joined the store does no harm here, since no session is
  // bound before SetStructure has run.
  auto module = StoredModule(u"Dmm", {kTimeout});
  SetStructure(module.get(), c.moduleBefore);
  auto session = StoredSession(u"Bench");
  ASSERT_EQ(session->putref_SoftwareModule(module.get()), S_OK);

  // The session's own changes: A's value, and members of its own.
  auto structure = Find(session.get(), kInitialSettings);
  // False when the first binding brought no structure, as in "StructureAppears"; the null test has
  // to come before the members are asked for.
  const bool hadA = structure && Find(MembersOf(structure.get()).get(), u"A");
  if (hadA) SetValue(Find(MembersOf(structure.get()).get(), u"A").get(), 99);
  if (!c.sessionAdds.empty()) {
    // A case with sessionAdds needs a moduleBefore with a required member. Without one the session
    // has no structure to add them to, and the test stops here.
    ASSERT_TRUE(structure);
    AddTo(MembersOf(structure.get()).get(), c.sessionAdds);
  }

  SetStructure(module.get(), c.moduleAfter);
  EXPECT_EQ(session->putref_SoftwareModule(module.get()), S_OK);

  EXPECT_EQ(InitialSettingsOf(session.get()), c.expected);
  ExpectNoPlaceholder(session.get());
  EXPECT_TRUE(Find(session.get(), u"Timeout"));
  if (!c.expected) return;
  auto now = Find(session.get(), kInitialSettings);
  ASSERT_TRUE(now.As<IZelStructure>());
  if (structure) {
    // A structure that outlives the refresh is edited in place. When the first binding brought
    // none, there is no earlier object to compare with.
    EXPECT_TRUE(SameObject(now.get(), structure.get()));
  }
  auto members = MembersOf(now.get());
  if (auto a = Find(members.get(), u"A")) {
    // An A kept from the first binding still has the session's 99. One that arrived only with the
    // second binding, as in "StructureAppears", has the 1 that Member gives by default.
    EXPECT_EQ(SnapshotOf(a.get()).value, hadA ? "99" : "1");
  }
  auto moduleStructure = Find(SettingsOf(module.get()).get(), kInitialSettings);
  // In "OwnMemberKeepsTheDroppedStructure" the module has no structure any more, so there is
  // nothing to compare X with.
  if (!moduleStructure) return;
  auto moduleMembers = MembersOf(moduleStructure.get());
  for (const std::string& name : *c.expected) {
    SCOPED_TRACE(name);
    const Bstr member = Bstr::FromUtf8(name);
    auto fromModule = Find(moduleMembers.get(), member.get());
    if (!fromModule) continue;  // the session's own
    // This covers the use as well: in "MemberNowOptionalStays" the session's Z has to show
    // "Optional" after the refresh, while staying in the structure.
    Snapshot expected = SnapshotOf(fromModule.get());
    Snapshot actual = SnapshotOf(Find(members.get(), member.get()).get());
    actual.value = expected.value;  // the value is the session's, checked above for A
    EXPECT_EQ(actual, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(SessionSettings, SessionSettingsStructureRefreshTest,
                         ::testing::ValuesIn(kStructureRefreshCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- binding a module of another name, or none: remove and copy --------------------------------

struct RebindCase {
  const char* label;
  bool moduleLeftFirst;  // the first module left the store before the session is bound again
  bool toScope;          // bound to the module "Scope"; otherwise to none
};

void PrintTo(const RebindCase& c, std::ostream* os) {
  *os << c.label;
}

// All four combinations of the two flags. The result has to be the same whether or not the first
// module is still in the store.
const RebindCase kRebindCases[] = {
    {"AnotherModule", false, true},
    {"NoModule", false, false},
    {"AnotherModuleAfterTheFirstLeft", true, true},
    {"NoModuleAfterTheFirstLeft", true, false},
};

class SessionSettingsRebindTest : public SessionSettingsTest,
                                  public ::testing::WithParamInterface<RebindCase> {};

TEST_P(SessionSettingsRebindTest, WhatThePreviousModuleBroughtIsRemoved) {
  const RebindCase& c = GetParam();
  auto dmm = StoredModule(
      u"Dmm", {kTimeout, {.kind = Kind::String, .name = u"Mode", .usage = u"Optional"}});
  ASSERT_EQ(SettingsOf(dmm.get())->Add(
                MakeStructure(kInitialSettings, {Member(u"A", u"Required")}).get()),
            S_OK);
  // Shares the name Timeout with the first module but has 7 in "s". Unlike a refresh, a change of
  // module must not carry over the session's 99.
  auto scope = StoredModule(
      u"Scope",
      {{.kind = Kind::Integer, .name = u"Timeout", .usage = u"Required", .value = 7, .units = u"s"},
       {.kind = Kind::Real, .name = u"Bandwidth", .usage = u"Required", .value = 1e6},
       {.kind = Kind::Boolean, .name = u"Invert", .usage = u"Optional"}});
  ASSERT_EQ(SettingsOf(scope.get())
                ->Add(MakeStructure(kInitialSettings, {Member(u"B", u"Required")}).get()),
            S_OK);

  auto session = StoredSession(u"Bench");
  ASSERT_EQ(session->putref_SoftwareModule(dmm.get()), S_OK);
  SetValue(Find(session.get(), u"Timeout").get(), 99);
  auto settings = SettingsOf(session.get());
  // A change of module removes more than a refresh does: required and optional settings both go,
  // in any letter case and also when the session made them itself. Those of use "None", such as
  // Unused and Quiet, stay.
  AddTo(settings.get(), {Member(u"Opt1", u"Optional"),
                         Member(u"Opt2", u"OPTIONAL"),
                         Member(u"Req1", u"Required"),
                         Member(u"Req2", u"required"),
                         Member(u"Unused", u"None"),
                         {.kind = Kind::Boolean, .name = u"Quiet", .usage = u"none"},
                         {.kind = Kind::Api, .name = u"Port", .usage = u"Optional"}});
  auto other = MakeStructure(u"Other", {Member(u"R", u"Required")});
  auto lower = MakeStructure(u"configurable initial settings", {Member(u"L", u"Required")});
  ASSERT_EQ(settings->Add(other.get()), S_OK);
  ASSERT_EQ(settings->Add(lower.get()), S_OK);

  if (c.moduleLeftFirst) {
    ASSERT_EQ(Modules()->Remove(Index(u"Dmm")), S_OK);
    // The recorded name outlives the module. It is what tells the next binding that a module of
    // another name was there and its settings have to be cleared.
    ASSERT_EQ(ModuleNameOf(session.get()), u"Dmm");
  }
  EXPECT_EQ(session->putref_SoftwareModule(c.toScope ? scope.get() : nullptr), S_OK);

  // These four stay with or without a new module. Binding to "Scope" adds its two required
  // settings and the structure, which makes seven names; Invert is optional and not brought.
  std::vector<std::string> expected{"Other", "Quiet", "Unused", "configurable initial settings"};
  if (c.toScope) {
    expected.insert(expected.end(), {"Bandwidth", "Configurable Initial Settings", "Timeout"});
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(session.get()), expected);
  EXPECT_TRUE(SameObject(Find(session.get(), u"Other").get(), other.get()));
  EXPECT_TRUE(SameObject(Find(session.get(), u"configurable initial settings").get(), lower.get()));
  EXPECT_EQ(NamesIn(MembersOf(other.get()).get()), std::vector<std::string>{"R"});
  if (c.toScope) {
    auto scopeSettings = SettingsOf(scope.get());
    // Has to show 7 in "s", so both the session's 99 and the first module's "ms" are gone.
    ExpectCopyOf(Find(scopeSettings.get(), u"Timeout").get(),
                 Find(session.get(), u"Timeout").get());
    ExpectCopyOf(Find(scopeSettings.get(), u"Bandwidth").get(),
                 Find(session.get(), u"Bandwidth").get());
    // A came from the first module's structure and must not survive beside B.
    EXPECT_EQ(InitialSettingsOf(session.get()), std::vector<std::string>{"B"});
    EXPECT_EQ(ModuleNameOf(session.get()), u"Scope");
    EXPECT_TRUE(SameObject(ModuleOf(session.get()).get(), scope.get()));
  } else {
    EXPECT_EQ(ModuleNameOf(session.get()), u"");
    EXPECT_FALSE(ModuleOf(session.get()));
  }
  ExpectNoPlaceholder(session.get());
}

INSTANTIATE_TEST_SUITE_P(SessionSettings, SessionSettingsRebindTest,
                         ::testing::ValuesIn(kRebindCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- modules leaving and joining the store, renamed modules -----------------------------------

TEST_F(SessionSettingsTest, ModuleLeavingKeepsTheNameAndAModuleOfThatNameRebinds) {
  auto dmm = StoredModule(u"Dmm", {kTimeout});
  auto scope = StoredModule(u"Scope", {Member(u"Bandwidth", u"Required")});
  auto bench = StoredSession(u"Bench");
  auto driver = StoredSession(u"Driver", CLSID_ZelDriverSession);
  // Never bound, so it has no recorded name and must stay unbound whatever module joins. Scoped,
  // in turn, is bound to a module that stays and must not notice any of this.
  auto idle = StoredSession(u"Idle");
  auto scoped = StoredSession(u"Scoped");
  ASSERT_EQ(bench->putref_SoftwareModule(dmm.get()), S_OK);
  ASSERT_EQ(driver->putref_SoftwareModule(dmm.get()), S_OK);
  ASSERT_EQ(scoped->putref_SoftwareModule(scope.get()), S_OK);
  // Bound before it joined the store.
  auto late = NewSession(u"Late");
  ASSERT_EQ(late->putref_SoftwareModule(dmm.get()), S_OK);
  ASSERT_EQ(Sessions()->Add(late.get()), S_OK);
  // A list of borrowed pointers; the ComPtr variables above keep the sessions alive.
  const auto dmmSessions = {bench.get(), driver.get(), late.get()};
  for (IZelSession* session : dmmSessions) {
    SetValue(Find(session, u"Timeout").get(), 99);
    AddTo(SettingsOf(session).get(), {Member(u"Opt", u"Optional")});
  }

  // Leaving takes only the module away from its sessions: the recorded name, the copies with their
  // changed values and the optional settings stay, ready for a successor.
  ASSERT_EQ(Modules()->Remove(Index(u"Dmm")), S_OK);
  for (IZelSession* session : dmmSessions) {
    EXPECT_FALSE(ModuleOf(session));
    EXPECT_EQ(ModuleNameOf(session), u"Dmm");
    EXPECT_EQ(NamesIn(session), (std::vector<std::string>{"Opt", "Timeout"}));
    EXPECT_EQ(SnapshotOf(Find(session, u"Timeout").get()).value, "99");
  }
  EXPECT_TRUE(SameObject(ModuleOf(scoped.get()).get(), scope.get()));

  // Names are compared exactly: a module named in another case binds nobody.
  auto lower = StoredModule(u"dmm", {kTimeout});
  EXPECT_FALSE(ModuleOf(bench.get()));

  Def changed = kTimeout;
  changed.description = u"New limit";
  changed.value = 5;
  // Joining binds the three sessions without any call on them. It works as a refresh: Timeout
  // keeps 99 instead of taking 5 but gets the new description, Opt stays, and Fresh is added.
  auto successor = StoredModule(u"Dmm", {changed, Member(u"Fresh", u"Required", 3)});
  for (IZelSession* session : dmmSessions) {
    EXPECT_TRUE(SameObject(ModuleOf(session).get(), successor.get()));
    EXPECT_EQ(ModuleNameOf(session), u"Dmm");
    EXPECT_EQ(NamesIn(session), (std::vector<std::string>{"Fresh", "Opt", "Timeout"}));
    const Snapshot timeout = SnapshotOf(Find(session, u"Timeout").get());
    EXPECT_EQ(timeout.value, "99");
    EXPECT_EQ(timeout.description, "New limit");
  }
  EXPECT_FALSE(ModuleOf(idle.get()));
  // An empty recorded name matches no module, which is why Idle was not bound along with the
  // others.
  EXPECT_EQ(ModuleNameOf(idle.get()), u"");
  EXPECT_EQ(NamesIn(idle.get()), std::vector<std::string>{});
  EXPECT_TRUE(SameObject(ModuleOf(scoped.get()).get(), scope.get()));
}

// The session keeps the name it copied; binding the renamed module is then a change of module.
// Names are compared exactly, so a new letter case is a new name too.
TEST_F(SessionSettingsTest, RenamedModuleIsBoundAgainThroughRemoveAndCopy) {
  for (const char16_t* newName : {u"Dmm 2", u"DMM"}) {
    SCOPED_TRACE(U8(newName));
    auto module = StoredModule(u"Dmm", {kTimeout});
    auto session = StoredSession(u"Bench");
    ASSERT_EQ(session->putref_SoftwareModule(module.get()), S_OK);
    SetValue(Find(session.get(), u"Timeout").get(), 99);
    AddTo(SettingsOf(session.get()).get(),
          {Member(u"Opt", u"Optional"), Member(u"Unused", u"None")});

    ASSERT_EQ(module->put_Name(Bstr(newName).get()), S_OK);
    // Renaming alone does not reach the session: it holds the same module under the old name until
    // it is bound again.
    EXPECT_EQ(ModuleNameOf(session.get()), u"Dmm");
    EXPECT_TRUE(SameObject(ModuleOf(session.get()).get(), module.get()));

    EXPECT_EQ(session->putref_SoftwareModule(module.get()), S_OK);
    EXPECT_EQ(ModuleNameOf(session.get()), newName);
    // The recorded "Dmm" differs from the new name, so the same module object counts as another
    // module. Opt is removed and Timeout returns to 42, where a refresh would have kept both Opt
    // and the 99.
    EXPECT_EQ(NamesIn(session.get()), (std::vector<std::string>{"Timeout", "Unused"}));
    ExpectCopyOf(Find(SettingsOf(module.get()).get(), u"Timeout").get(),
                 Find(session.get(), u"Timeout").get());

    // Clears the store so that the next round can use "Bench" and "Dmm" again. The module has to
    // be removed under its new name.
    ASSERT_EQ(Sessions()->Remove(Index(u"Bench")), S_OK);
    ASSERT_EQ(Modules()->Remove(Index(newName)), S_OK);
  }
}

// A module joining under the name a session recorded takes the session over, even from the
// renamed module it still holds; the settings are refreshed, not reset.
TEST_F(SessionSettingsTest, ModuleJoiningUnderTheRecordedNameTakesOverFromARenamedOne) {
  auto first = StoredModule(u"Dmm", {kTimeout});
  auto session = StoredSession(u"Bench");
  ASSERT_EQ(session->putref_SoftwareModule(first.get()), S_OK);
  SetValue(Find(session.get(), u"Timeout").get(), 99);
  AddTo(SettingsOf(session.get()).get(), {Member(u"Opt", u"Optional")});
  // The session now holds a module called "Dmm old" but still has "Dmm" on record, and the record
  // is what a joining module is matched against.
  ASSERT_EQ(first->put_Name(Bstr(u"Dmm old").get()), S_OK);

  Def changed = kTimeout;
  changed.description = u"New limit";
  auto second = StoredModule(u"Dmm", {changed});
  // The module that joined has taken the place of the renamed one. Opt and the 99 checked below
  // show that this was a refresh under the recorded name, not a change of module.
  EXPECT_TRUE(SameObject(ModuleOf(session.get()).get(), second.get()));
  EXPECT_EQ(ModuleNameOf(session.get()), u"Dmm");
  EXPECT_EQ(NamesIn(session.get()), (std::vector<std::string>{"Opt", "Timeout"}));
  const Snapshot timeout = SnapshotOf(Find(session.get(), u"Timeout").get());
  EXPECT_EQ(timeout.value, "99");
  EXPECT_EQ(timeout.description, "New limit");

  // The renamed module leaving the store no longer concerns the session.
  ASSERT_EQ(Modules()->Remove(Index(u"Dmm old")), S_OK);
  EXPECT_TRUE(SameObject(ModuleOf(session.get()).get(), second.get()));
  EXPECT_EQ(ModuleNameOf(session.get()), u"Dmm");
}

// Another module object under the same name refreshes: a session outside any store binds the
// module of one store, then the namesake of another.
TEST_F(SessionSettingsTest, AnotherModuleObjectOfTheSameNameRefreshes) {
  ComPtr<IZelConfigStore> otherStore;
  ASSERT_EQ(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IZelConfigStore, otherStore.put_void()),
            S_OK);
  ComPtr<IZelSoftwareModuleCollection> otherModules;
  ASSERT_EQ(otherStore->get_SoftwareModules(otherModules.put()), S_OK);
  auto first = StoredModule(u"Dmm", {kTimeout});
  Def changed = kTimeout;
  changed.description = u"New limit";
  changed.value = 5;
  auto namesake = NewModule(u"Dmm", {changed});
  ASSERT_EQ(otherModules->Add(namesake.get()), S_OK);

  // Left out of the store on purpose: a stored session would refuse the module of the other store.
  auto session = NewSession(u"Outside");
  ASSERT_EQ(session->putref_SoftwareModule(first.get()), S_OK);
  SetValue(Find(session.get(), u"Timeout").get(), 99);
  AddTo(SettingsOf(session.get()).get(), {Member(u"Opt", u"Optional")});

  // The objects differ but the names agree, and the name decides. So the 99 and Opt stay and only
  // the descriptive properties are taken from the namesake, whose value of 5 is ignored.
  EXPECT_EQ(session->putref_SoftwareModule(namesake.get()), S_OK);
  EXPECT_TRUE(SameObject(ModuleOf(session.get()).get(), namesake.get()));
  EXPECT_EQ(NamesIn(session.get()), (std::vector<std::string>{"Opt", "Timeout"}));
  const Snapshot timeout = SnapshotOf(Find(session.get(), u"Timeout").get());
  EXPECT_EQ(timeout.value, "99");
  EXPECT_EQ(timeout.description, "New limit");
}

// Leaving the store, a renamed module gives the sessions that hold it its current name.
TEST_F(SessionSettingsTest, RemovingARenamedModuleRecordsItsCurrentName) {
  auto module = StoredModule(u"Dmm", {kTimeout});
  auto session = StoredSession(u"Bench");
  ASSERT_EQ(session->putref_SoftwareModule(module.get()), S_OK);
  ASSERT_EQ(module->put_Name(Bstr(u"Dmm 2").get()), S_OK);

  ASSERT_EQ(Modules()->Remove(Index(u"Dmm 2")), S_OK);
  EXPECT_FALSE(ModuleOf(session.get()));
  // The rename had left "Dmm" on record; the removal replaces it by the name under which the
  // module left.
  EXPECT_EQ(ModuleNameOf(session.get()), u"Dmm 2");
  EXPECT_EQ(NamesIn(session.get()), std::vector<std::string>{"Timeout"});

  // The same module returns as "Dmm 2" and finds the session by that record. Had the old name been
  // kept, this Add would not bind it.
  ASSERT_EQ(Modules()->Add(module.get()), S_OK);
  EXPECT_TRUE(SameObject(ModuleOf(session.get()).get(), module.get()));
}

// --- a session element named like the structure that is no structure -------------------------

struct ClashCase {
  const char* label;
  const char16_t* usage;  // of the session's String named "Configurable Initial Settings"
  bool survivesRemoval;   // binding a module of another name leaves it in place
};

void PrintTo(const ClashCase& c, std::ostream* os) {
  *os << c.label;
}

// On a change of module the String is treated like any other non-structure setting: it goes when
// optional or required and stays when unused. Only if it goes is there room for the new module's
// structure.
const ClashCase kClashCases[] = {
    {"Unused", u"None", true},
    {"Optional", u"Optional", false},
    {"Required", u"Required", false},
};

class SessionSettingsClashTest : public SessionSettingsTest,
                                 public ::testing::WithParamInterface<ClashCase> {};

// The binding completes and the session's element is left alone; the module's structure is
// skipped, its other required settings are still copied.
TEST_P(SessionSettingsClashTest, ASessionElementThatIsNoStructureIsLeftAlone) {
  const ClashCase& c = GetParam();
  auto dmm = StoredModule(u"Dmm", {kTimeout});
  ASSERT_EQ(SettingsOf(dmm.get())->Add(
                MakeStructure(kInitialSettings, {Member(u"A", u"Required")}).get()),
            S_OK);
  auto scope = StoredModule(u"Scope", {Member(u"Bandwidth", u"Required")});
  ASSERT_EQ(SettingsOf(scope.get())
                ->Add(MakeStructure(kInitialSettings, {Member(u"B", u"Required")}).get()),
            S_OK);
  auto session = StoredSession(
      u"Bench", CLSID_ZelSession,
      {{.kind = Kind::String, .name = kInitialSettings, .usage = c.usage, .text = u"mine"}});
  // Held through all three bindings, so that the identity checks always refer to the session's
  // original String.
  auto element = Find(session.get(), kInitialSettings);
  const Snapshot before = SnapshotOf(element.get());

  EXPECT_EQ(session->putref_SoftwareModule(dmm.get()), S_OK) << "first binding";
  EXPECT_TRUE(SameObject(Find(session.get(), kInitialSettings).get(), element.get()));
  EXPECT_EQ(SnapshotOf(element.get()), before);
  EXPECT_EQ(NamesIn(session.get()),
            (std::vector<std::string>{"Configurable Initial Settings", "Timeout"}));
  EXPECT_EQ(ModuleNameOf(session.get()), u"Dmm");
  ExpectNoPlaceholder(session.get());

  // The String stays through a refresh even when its use is "Required", and the module's structure
  // is skipped once more.
  EXPECT_EQ(session->putref_SoftwareModule(dmm.get()), S_OK) << "refresh";
  EXPECT_TRUE(SameObject(Find(session.get(), kInitialSettings).get(), element.get()));
  EXPECT_EQ(SnapshotOf(element.get()), before);
  EXPECT_EQ(NamesIn(session.get()),
            (std::vector<std::string>{"Configurable Initial Settings", "Timeout"}));
  ExpectNoPlaceholder(session.get());

  EXPECT_EQ(session->putref_SoftwareModule(scope.get()), S_OK) << "another module";
  EXPECT_EQ(NamesIn(session.get()),
            (std::vector<std::string>{"Bandwidth", "Configurable Initial Settings"}));
  // The list of names is the same either way, because the String and the structure share one name.
  // The two outcomes are told apart here: either the original String is still there, or a
  // structure holding B has taken its place.
  if (c.survivesRemoval) {
    EXPECT_TRUE(SameObject(Find(session.get(), kInitialSettings).get(), element.get()));
    EXPECT_EQ(SnapshotOf(element.get()), before);
  } else {
    EXPECT_EQ(InitialSettingsOf(session.get()), std::vector<std::string>{"B"});
  }
  EXPECT_EQ(ModuleNameOf(session.get()), u"Scope");
  ExpectNoPlaceholder(session.get());
}

INSTANTIATE_TEST_SUITE_P(SessionSettings, SessionSettingsClashTest,
                         ::testing::ValuesIn(kClashCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- modules the setter refuses --------------------------------------------------------------

// A module of no store, or of another store than the session's, is refused and nothing changes;
// a session outside any store takes a module of any store.
TEST_F(SessionSettingsTest, ModulesOutsideTheSessionsStoreAreRefused) {
  ComPtr<IZelConfigStore> otherStore;
  ASSERT_EQ(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IZelConfigStore, otherStore.put_void()),
            S_OK);
  ComPtr<IZelSoftwareModuleCollection> otherModules;
  ASSERT_EQ(otherStore->get_SoftwareModules(otherModules.put()), S_OK);
  // Foreign belongs to another store and Loose to none. A stored session has to refuse both, and
  // with the same error.
  auto foreign = NewModule(u"Foreign", {Member(u"F", u"Required")});
  ASSERT_EQ(otherModules->Add(foreign.get()), S_OK);
  auto loose = NewModule(u"Loose", {Member(u"L", u"Required")});
  auto dmm = StoredModule(u"Dmm", {kTimeout});

  for (const SessionKind& kind : kSessionKinds) {
    SCOPED_TRACE(kind.label);
    auto session = StoredSession(Bstr::FromUtf8(kind.label).get(), *kind.clsid);
    ASSERT_EQ(session->putref_SoftwareModule(dmm.get()), S_OK);
    // A witness for the order of steps: if the binding cleared the old module's settings before it
    // refused the new one, this optional setting would be gone.
    AddTo(SettingsOf(session.get()).get(), {Member(u"Opt", u"Optional")});
    for (IZelSoftwareModule* refused : {loose.get(), foreign.get()}) {
      EXPECT_EQ(session->putref_SoftwareModule(refused), E_ZELCONFIG_NOT_IN_GLOBAL);
      // The expected description opens with the source, so each session class has to report under
      // its own name.
      ExpectRecord(
          kind.source,
          std::u16string(kind.source) +
              u": putref_SoftwareModule failed.  The referenced ZelSoftwareModule does not "
              u"exist in the global collection or the object is not the same as in the "
              u"global collection. ");
      EXPECT_EQ(NamesIn(session.get()), (std::vector<std::string>{"Opt", "Timeout"}));
      EXPECT_EQ(ModuleNameOf(session.get()), u"Dmm");
      EXPECT_TRUE(SameObject(ModuleOf(session.get()).get(), dmm.get()));
    }
  }

  auto outside = NewSession(u"Outside");
  // Being outside a store lifts only the demand for the same store; the module still has to belong
  // to one.
  EXPECT_EQ(outside->putref_SoftwareModule(loose.get()), E_ZELCONFIG_NOT_IN_GLOBAL);
  // Takes the record of the refused call off the thread, as no check here reads it.
  testing_support::TakeErrorRecord();
  EXPECT_EQ(NamesIn(outside.get()), std::vector<std::string>{});
  EXPECT_EQ(outside->putref_SoftwareModule(foreign.get()), S_OK);
  EXPECT_EQ(NamesIn(outside.get()), std::vector<std::string>{"F"});
  EXPECT_EQ(ModuleNameOf(outside.get()), u"Foreign");
}

}  // namespace
}  // namespace entries_testing
