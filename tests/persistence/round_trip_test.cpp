// Random stores survive the store file: a store built through the public interfaces is written,
// read into a new store and written again. The two files must be the same byte for byte (apart
// from ActualLocation, which a read sets to the file read), and the two stores must be equal
// member by member: every collection walked by position, every property compared through the
// interfaces, references compared by name and resolved to the objects of the reading store's
// own global collections.
#include <gtest/gtest.h>

#include <platform/runtime.h>
#include <platform/text.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/error_record.h"
#include "support/scratch_registry.h"
#include "support/store_building.h"

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;
using store_building::Make;
using store_building::NameIndex;
using store_building::Position;

// ---------------------------------------------------------------------------------------------
// Property access through the interfaces

template <class I, class O>
std::u16string Get(O* object, HRESULT (STDMETHODCALLTYPE I::*getter)(BSTR*)) {
  // The Bstr holds the string the getter hands out until the copy below is made. The HRESULT is
  // dropped, so a getter that fails without writing anything reads as an empty string.
  Bstr value;
  (object->*getter)(value.put());
  return std::u16string(value.view());  // the file cannot tell null from empty
}

template <class I, class O, class T>
T Get(O* object, HRESULT (STDMETHODCALLTYPE I::*getter)(T*)) {
  // Value-initialized, so a getter that fails without writing gives 0 rather than an indeterminate
  // value.
  T value{};
  (object->*getter)(&value);
  return value;
}

template <class C>
LONG CountOf(C* collection) {
  // Stays at -1 if get_Count fails without writing. Each can then tell a failure from an empty
  // collection, and a loop from 1 to the count simply does not run.
  LONG count = -1;
  collection->get_Count(&count);
  return count;
}

template <class C, class E>
void ItemAt(C* collection, LONG position, E** element) {
  collection->get_Item(Position(position), element);
}
// A published API collection takes version and type arguments beside the index, so the template
// above does not fit its get_Item. Being no template, this overload wins for that collection, and
// At works the same for all of them.
void ItemAt(IZelPublishedAPICollection* collection, LONG position, IZelPublishedAPI** element) {
  collection->get_Item(Position(position), 0, 0, nullptr, element);
}

// E comes first because it cannot be deduced and callers must spell it out, while C follows from
// the argument. The result is null if no element was handed out, which Each reports as a missing
// member.
template <class E, class C>
ComPtr<E> At(C* collection, LONG position) {
  ComPtr<E> element;
  ItemAt(collection, position, element.put());
  return element;
}

template <class C, class I, class O>
ComPtr<C> Collection(O* object, HRESULT (STDMETHODCALLTYPE I::*getter)(C**)) {
  ComPtr<C> collection;
  (object->*getter)(collection.put());
  return collection;
}

std::string Utf8(std::u16string_view text) { return cvplat::ToUtf8(text); }

// ---------------------------------------------------------------------------------------------
// Random stores

const std::u16string kAwkward[] = {
    u"",
    u" leading",
    u"trailing ",
    u"  both  ",
    u"   ",
    u"\t",
    u"tab\tinside",
    u"\n",
    u"two\nlines",
    u"\r",
    u"cr\r\nlf",
    u"<&>",
    u"a < b && c > d",
    u"quote \" apos '",
    u"]]>",
    u"&amp; as text",
    u"\U0001F600",
    u"clef \U0001D11E end",
    u"caf\u00e9 \u4e2d\u6587",
    u"TCPIP0::192.168.0.7::inst0::INSTR",
};

// Builds one random store through the public interfaces, drawing each choice from one seeded
// generator. Objects that later ones may refer to are kept in pools (apis_, modules_, assets_,
// sessions_). The ASSERT macros return from the current method alone, so Build runs on after a
// failed step and the caller has to ask HasFatalFailure; methods that return a value can use no
// more than EXPECT.
class Generator {
 public:
  Generator(unsigned seed, IZelConfigStore* store) : random_(seed), store_(store) {}

  // The order matters: modules and API references pick from the published APIs, sessions from the
  // assets and modules, and logical names from the sessions. Moving a step ahead of the one that
  // fills its pool would leave those references out without any failure.
  void Build() {
    store_->put_Description(Bstr(Awkward()).get());
    // The count is drawn once, in the loop's initializer. APIs and modules start at 1, the other
    // kinds at 0, so stores without assets, sessions or logical names occur as well.
    for (int n = Uniform(1, 4); n > 0; --n) AddPublishedApi();
    for (int n = Uniform(1, 4); n > 0; --n) AddModule();
    for (int n = Uniform(0, 3); n > 0; --n) AddAsset();
    for (int n = Uniform(0, 4); n > 0; --n) AddSession(false);
    for (int n = Uniform(0, 4); n > 0; --n) AddSession(true);
    for (int n = Uniform(0, 5); n > 0; --n) AddLogicalName();
  }

 private:
  // Asset is the one value that changes what MakeComponent may produce. Module, Session and
  // Structure follow the same rules.
  enum class Owner { Asset, Module, Session, Structure };

  // Both ends are inclusive. The standard fixes the output of mt19937 but not the algorithm of
  // uniform_int_distribution, so a seed gives the same store again with the same standard library,
  // not necessarily with another.
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }
  // The list must not be empty: the upper bound would be -1, below the lower one, which the
  // distribution does not allow. Callers test their pool first. The reference points into the
  // vector and is good until that grows.
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Uniform(0, static_cast<int>(items.size()) - 1))];
  }

  std::u16string Awkward() { return kAwkward[Uniform(0, static_cast<int>(std::size(kAwkward)) - 1)]; }
  // For properties that are set to some text in any case: the empty entry becomes "x", while
  // entries of nothing but white space stay as they are.
  std::u16string NonEmptyAwkward() {
    std::u16string text = Awkward();
    return text.empty() ? u"x" : text;
  }
  // A name no other object of the store has, with awkward text around the number now and then.
  Bstr UniqueName(const char* prefix) {
    // The number makes the name unique, and text around it cannot undo that: the prefix keeps it
    // apart from what goes before, and no entry of kAwkward begins with a digit, so "Api1" can
    // never grow into "Api12".
    std::u16string name = cvplat::ToUtf16(prefix + std::to_string(++serial_));
    if (Chance(40)) name = Awkward() + name + Awkward();
    return Bstr(name);
  }
  // Physical and virtual names: ASCII letters, digits, "_" and "!".
  Bstr PlainName(const char* prefix) {
    return Bstr::FromUtf8(prefix + std::to_string(++serial_) + (Chance(30) ? "_!x" : ""));
  }
  // Any 16-bit value, not just 0 and VARIANT_TRUE (-1). A property may thus be set to 5, say,
  // which Comparison::Boolean expects back as -1.
  VARIANT_BOOL AnyBoolean() { return static_cast<VARIANT_BOOL>(Uniform(-32768, 32767)); }
  LONG AnyInteger() {
    // The extremes and the values around zero come up in half of the draws; plain random numbers
    // would hardly ever hit them.
    const LONG special[] = {INT_MIN, INT_MAX, 0, -1, 1};
    return Chance(50) ? special[Uniform(0, 4)] : static_cast<LONG>(random_());
  }
  double AnyReal() {
    // Values that a careless conversion to text and back would change: fractions with no exact
    // binary form, subnormals, the largest and smallest magnitudes, the sign of zero, infinities
    // and NaN.
    const double special[] = {0.1,
                              1e-310,
                              -0.0,
                              0.0,
                              1.7976931348623157e308,
                              -1.7976931348623157e308,
                              4.9406564584124654e-324,
                              2.2250738585072014e-308,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              1.0 / 3.0,
                              123456789.123456789,
                              -2.5e-7};
    if (Chance(70)) return special[Uniform(0, static_cast<int>(std::size(special)) - 1)];
    double value;
    do {
      // The cast comes before the shift, so the upper half is not lost in a 32-bit type. mt19937
      // yields 32 bits, so the second draw fills the lower half and leaves the upper one alone.
      const std::uint64_t bits = (static_cast<std::uint64_t>(random_()) << 32) | random_();
      std::memcpy(&value, &bits, sizeof value);
    } while (std::isnan(value));
    // Bit patterns that are NaN were drawn again, so NaN comes from the list above alone.
    // Infinities and subnormals may come from here too.
    return value;
  }
  const char* AnyUsedInSession() {
    // Different spellings of three words. The two forms of "none" are the only ones that begin
    // with n, which MakeComponent relies on.
    const char* words[] = {"None", "Optional", "Required", "none", "REQUIRED", "optional"};
    return words[Uniform(0, 5)];
  }

  void AddPublishedApi() {
    auto api = Make<IZelPublishedAPI>(CLSID_ZelPublishedAPI);
    ASSERT_EQ(api->put_Name(UniqueName("Api").get()), S_OK);
    api->put_MajorVersion(AnyInteger());
    api->put_MinorVersion(AnyInteger());
    ASSERT_EQ(api->put_Type(Bstr(NonEmptyAwkward()).get()), S_OK);
    ComPtr<IZelPublishedAPICollection> apis;
    store_->get_PublishedAPIs(apis.put());
    ASSERT_EQ(apis->Add(api.get()), S_OK) << testing_support::TakeDescription();
    // Pooled after the Add, so later references name an API that the store's global collection
    // holds. SameObject depends on that when it looks for the counterpart in the store read back.
    apis_.push_back(api);
  }

  // A data component of a random kind, ready to be added under an owner of the given kind.
  ComPtr<IZelDataComponent> MakeComponent(Owner owner, int depth, const Bstr& forcedName = Bstr()) {
    const bool topOfAsset = owner == Owner::Asset;
    // Kind 5, a structure, is possible at depths 1 and 2 only, which ends the recursion: a
    // structure at depth 1 may hold one at depth 2, whose members at depth 3 are plain values or
    // API references.
    int kind = Uniform(0, depth < 3 ? 5 : 4);
    // An API reference (4) becomes a string (3) directly under an asset or when there is no API to
    // refer to. The second test also keeps Pick away from an empty pool.
    if (kind == 4 && (topOfAsset || apis_.empty())) kind = 3;
    // Comes last, so it overrides both lines above: a component with a forced name is a structure
    // at any depth and under any owner. The default argument is a null Bstr, which leaves the
    // random kind alone.
    if (forcedName.get()) kind = 5;
    ComPtr<IZelDataComponent> component;
    switch (kind) {
      case 0: {
        auto value = Make<IZelBoolean>(CLSID_ZelBoolean);
        value->put_Value(AnyBoolean());
        component = value;
        break;
      }
      case 1: {
        auto value = Make<IZelInteger>(CLSID_ZelInteger);
        value->put_Units(Bstr(Awkward()).get());
        value->put_Value(AnyInteger());
        component = value;
        break;
      }
      case 2: {
        auto value = Make<IZelReal>(CLSID_ZelReal);
        value->put_Units(Bstr(Awkward()).get());
        value->put_Value(AnyReal());
        component = value;
        break;
      }
      case 3: {
        auto value = Make<IZelString>(CLSID_ZelString);
        value->put_Value(Bstr(Awkward()).get());
        component = value;
        break;
      }
      case 4: {
        auto value = Make<IZelAPIReference>(CLSID_ZelAPIReference);
        value->put_Value(Bstr(Awkward()).get());
        EXPECT_EQ(value->putref_PublishedAPI(Pick(apis_).get()), S_OK);
        component = value;
        break;
      }
      default: {
        auto value = Make<IZelStructure>(CLSID_ZelStructure);
        ComPtr<IZelDataComponentCollection> members;
        value->get_DataComponents(members.put());
        // A structure gets at least one member. The members are added before the structure is
        // named or has an owner of its own.
        for (int n = Uniform(1, 3); n > 0; --n) {
          // Members pass Owner::Structure even when the structure goes into an asset. The asset's
          // limits thus hold for its top level alone, and an API reference may appear deeper down.
          auto member = MakeComponent(Owner::Structure, depth + 1);
          EXPECT_EQ(members->Add(member.get()), S_OK) << testing_support::TakeDescription();
        }
        component = value;
        break;
      }
    }
    // The temporary from UniqueName lives until the end of the full expression, so its pointer is
    // still good inside put_Name. Splitting this into a pointer variable and a call would leave
    // the pointer dangling.
    component->put_Name(forcedName.get() ? forcedName.get() : UniqueName("Setting").get());
    component->put_Description(Bstr(Awkward()).get());
    component->put_ReadOnly(AnyBoolean());
    component->put_HelpContextID(AnyInteger());
    component->put_HelpFilePath(Bstr(Awkward()).get());
    // Directly under an asset the word stays None, in one of two spellings, and no
    // SoftwareModuleKey is set.
    if (topOfAsset) {
      component->put_UsedInSession(Bstr(Chance(50) ? u"None" : u"NONE").get());
    } else {
      const bool reference = kind == 4;
      const char* used = AnyUsedInSession();
      // An API reference never gets None here. The first letter is enough to tell, as no other
      // word in the list starts with n.
      if (reference && (used[0] == 'N' || used[0] == 'n')) used = Chance(50) ? "Optional" : "required";
      EXPECT_EQ(component->put_UsedInSession(Bstr::FromUtf8(used).get()), S_OK);
      component->put_SoftwareModuleKey(Bstr(Awkward()).get());
    }
    return component;
  }

  // Adds zero to four components at depth 1. The owner passed must match the object that the
  // collection belongs to, as MakeComponent chooses the permitted kinds by it.
  void FillComponents(IZelDataComponentCollection* settings, Owner owner) {
    for (int n = Uniform(0, 4); n > 0; --n) {
      auto component = MakeComponent(owner, 1);
      ASSERT_EQ(settings->Add(component.get()), S_OK) << testing_support::TakeDescription();
    }
  }

  // A physical name with its ranges and, above the deepest level, nested physical names.
  ComPtr<IZelPhysicalName> MakePhysicalName(int depth, bool mayBeUnnamed) {
    // A physical name made here has a name, a range or both. With mayBeUnnamed it gets one or two
    // ranges and is left without a name in about 40% of the cases; otherwise it gets zero to two
    // ranges and a name for certain.
    auto name = Make<IZelPhysicalName>(CLSID_ZelPhysicalName);
    EXPECT_EQ(name->put_RCName(Bstr(NonEmptyAwkward()).get()), S_OK);
    ComPtr<IZelPhysicalRangeCollection> ranges;
    name->get_PhysicalRanges(ranges.put());
    const int rangeCount = Uniform(mayBeUnnamed ? 1 : 0, 2);
    for (int r = 0; r < rangeCount; ++r) {
      auto range = Make<IZelPhysicalRange>(CLSID_ZelPhysicalRange);
      range->put_Name(UniqueName("Range").get());
      // Min and Max are drawn independently, so Min may be above Max. The Add below must accept
      // such a range too.
      range->put_Min(AnyInteger());
      range->put_Max(AnyInteger());
      EXPECT_EQ(ranges->Add(range.get()), S_OK) << testing_support::TakeDescription();
    }
    if (!mayBeUnnamed || rangeCount == 0 || Chance(60)) {
      EXPECT_EQ(name->put_Name(PlainName("Ch").get()), S_OK) << testing_support::TakeDescription();
    }
    // Nesting ends at depth 3. With at most two children each, one top-level name brings up to 1 +
    // 2 + 4 = 7 names. Nested names are always given a name.
    if (depth < 3) {
      ComPtr<IZelPhysicalNameCollection> nested;
      name->get_PhysicalNames(nested.put());
      for (int n = Uniform(0, 2); n > 0; --n) {
        auto child = MakePhysicalName(depth + 1, false);
        EXPECT_EQ(nested->Add(child.get()), S_OK) << testing_support::TakeDescription();
      }
    }
    return name;
  }

  void AddModule() {
    // Made through the second interface because AssemblyQualifiedClassName, ModulePath32 and
    // ModulePath64 are set below. The pool takes it as IZelSoftwareModule, the type the session's
    // setter is given.
    auto module = Make<IZelSoftwareModule2>(CLSID_ZelSoftwareModule);
    ASSERT_EQ(module->put_Name(UniqueName("Driver").get()), S_OK);
    module->put_Description(Bstr(Awkward()).get());
    module->put_ProgID(Bstr(Awkward()).get());
    module->put_Prefix(Bstr(Awkward()).get());
    module->put_SupportedInstrumentModels(Bstr(Awkward()).get());
    module->put_AssemblyQualifiedClassName(Bstr(Awkward()).get());
    module->put_ModulePath32(Bstr(Awkward()).get());
    module->put_ModulePath64(Bstr(Awkward()).get());
    ComPtr<IZelDataComponentCollection> settings;
    module->get_DataComponents(settings.put());
    FillComponents(settings.get(), Owner::Module);
    if (Chance(50)) {
      // The fixed name makes MakeComponent return a structure. It is added at most once per
      // module, since it has no serial number to keep two of them apart.
      auto initial = MakeComponent(Owner::Module, 1, Bstr(u"Configurable Initial Settings"));
      ASSERT_EQ(settings->Add(initial.get()), S_OK) << testing_support::TakeDescription();
    }
    ComPtr<IZelPhysicalNameCollection> physicalNames;
    module->get_PhysicalNames(physicalNames.put());
    // At most one top-level physical name of a module may lack a name. If the first of three comes
    // out unnamed, the other two are made with mayBeUnnamed false.
    bool unnamedTaken = false;
    for (int n = Uniform(0, 3); n > 0; --n) {
      auto name = MakePhysicalName(1, !unnamedTaken);
      Bstr text;
      // MakePhysicalName decides about the name by itself, so the outcome is read back from the
      // object.
      name->get_Name(text.put());
      unnamedTaken = unnamedTaken || text.view().empty();
      ASSERT_EQ(physicalNames->Add(name.get()), S_OK) << testing_support::TakeDescription();
    }
    ComPtr<IZelSoftwareModuleCollection> modules;
    store_->get_SoftwareModules(modules.put());
    ASSERT_EQ(modules->Add(module.get()), S_OK) << testing_support::TakeDescription();
    ComPtr<IZelPublishedAPICollection> implemented;
    module->get_PublishedAPIs(implemented.put());
    // The module is given the very API objects of the global collection, not copies. ModuleApi
    // later checks that the store read back is linked in the same way.
    for (const auto& api : apis_) {
      if (Chance(50)) {
        ASSERT_EQ(implemented->Add(api.get()), S_OK) << testing_support::TakeDescription();
      }
    }
    modules_.push_back(ComPtr<IZelSoftwareModule>(module.get()));
  }

  void AddAsset() {
    auto asset = Make<IZelHardwareAsset>(CLSID_ZelHardwareAsset);
    ASSERT_EQ(asset->put_Name(UniqueName("Asset").get()), S_OK);
    asset->put_Description(Bstr(Awkward()).get());
    asset->put_IOResourceDescriptor(Bstr(Awkward()).get());
    ComPtr<IZelDataComponentCollection> facts;
    asset->get_DataComponents(facts.put());
    // Owner::Asset keeps API references off the top level and fixes UsedInSession to None.
    FillComponents(facts.get(), Owner::Asset);
    ComPtr<IZelHardwareAssetCollection> assets;
    store_->get_HardwareAssets(assets.put());
    ASSERT_EQ(assets->Add(asset.get()), S_OK) << testing_support::TakeDescription();
    assets_.push_back(asset);
  }

  // Makes a plain session or a driver session. The parts they share are set through IZelSession;
  // the driver options are set first, while the pointer still has the derived type.
  void AddSession(bool driver) {
    ComPtr<IZelSession> session;
    if (driver) {
      auto made = Make<IZelDriverSession>(CLSID_ZelDriverSession);
      made->put_DriverSetup(Bstr(Awkward()).get());
      made->put_Cache(AnyBoolean());
      made->put_InterchangeCheck(AnyBoolean());
      made->put_QueryInstrStatus(AnyBoolean());
      made->put_RangeCheck(AnyBoolean());
      made->put_RecordCoercions(AnyBoolean());
      made->put_Simulate(AnyBoolean());
      session = made;
    } else {
      session = Make<IZelSession>(CLSID_ZelSession);
    }
    ASSERT_EQ(session->put_Name(UniqueName(driver ? "DriverSession" : "Session").get()), S_OK);
    session->put_Description(Bstr(Awkward()).get());
    ComPtr<IZelDataComponentCollection> settings;
    session->get_DataComponents(settings.put());
    FillComponents(settings.get(), Owner::Session);
    ComPtr<IZelVirtualNameCollection> virtualNames;
    session->get_VirtualNames(virtualNames.put());
    bool unnamedTaken = false;
    for (int n = Uniform(0, 3); n > 0; --n) {
      auto name = Make<IZelVirtualName>(CLSID_ZelVirtualName);
      ComPtr<IZelVirtualRangeCollection> ranges;
      name->get_VirtualRanges(ranges.put());
      const int rangeCount = Uniform(0, 2);
      for (int r = 0; r < rangeCount; ++r) {
        auto range = Make<IZelVirtualRange>(CLSID_ZelVirtualRange);
        range->put_Name(UniqueName("Range").get());
        range->put_Min(AnyInteger());
        range->put_Max(AnyInteger());
        range->put_StartingPhysicalIndex(AnyInteger());
        ASSERT_EQ(ranges->Add(range.get()), S_OK) << testing_support::TakeDescription();
      }
      // A virtual name without ranges must have a name, and one session gets at most one unnamed
      // entry. With one or two ranges and no unnamed entry so far, the name is left out in about
      // 40% of the cases.
      if (rangeCount == 0 || unnamedTaken || Chance(60)) {
        ASSERT_EQ(name->put_Name(PlainName("In").get()), S_OK);
      } else {
        unnamedTaken = true;
      }
      // MapTo is always set when there are no ranges, and in about 60% of the cases when there
      // are.
      if (rangeCount == 0 || Chance(60)) {
        ASSERT_EQ(name->put_MapTo(Bstr(NonEmptyAwkward()).get()), S_OK);
      }
      ASSERT_EQ(virtualNames->Add(name.get()), S_OK) << testing_support::TakeDescription();
    }
    if (driver) {
      ComPtr<IZelDriverSessionCollection> sessions;
      store_->get_DriverSessions(sessions.put());
      // The collection takes the derived interface, so it is queried back from the session. The
      // temporary pointer holds its reference until Add has returned.
      ASSERT_EQ(sessions->Add(session.As<IZelDriverSession>().get()), S_OK) << testing_support::TakeDescription();
    } else {
      ComPtr<IZelSessionCollection> sessions;
      store_->get_Sessions(sessions.put());
      ASSERT_EQ(sessions->Add(session.get()), S_OK) << testing_support::TakeDescription();
    }
    // The pool is tested first because a store may have no assets. Sessions without an asset or a
    // module are wanted too: Comparison::Session must find them unbound on both sides.
    if (!assets_.empty() && Chance(70)) {
      ASSERT_EQ(session->putref_HardwareAsset(Pick(assets_).get()), S_OK);
    }
    // Binding copies the module's required settings into the session.
    if (!modules_.empty() && Chance(80)) {
      // The session's own settings are already in place here. Their names carry serial numbers,
      // and the one fixed setting name is used in modules alone, so a copied setting does not meet
      // a namesake.
      ASSERT_EQ(session->putref_SoftwareModule(Pick(modules_).get()), S_OK) << testing_support::TakeDescription();
    }
    // Both kinds go into one pool, so a logical name may point to either.
    sessions_.push_back(session);
  }

  void AddLogicalName() {
    auto logical = Make<IZelLogicalName>(CLSID_ZelLogicalName);
    ASSERT_EQ(logical->put_Name(UniqueName("Logical").get()), S_OK);
    logical->put_Description(Bstr(Awkward()).get());
    // A logical name without a session is a valid outcome, from an empty pool or in about 20% of
    // the draws.
    if (!sessions_.empty() && Chance(80)) {
      ASSERT_EQ(logical->putref_Session(Pick(sessions_).get()), S_OK);
    }
    ComPtr<IZelLogicalNameCollection> names;
    store_->get_LogicalNames(names.put());
    ASSERT_EQ(names->Add(logical.get()), S_OK) << testing_support::TakeDescription();
  }

  // The one source of randomness. A draw added or removed anywhere shifts all later ones, so the
  // same seed then builds a different store.
  std::mt19937 random_;
  // Borrowed: the caller keeps the store alive for as long as the generator is used.
  IZelConfigStore* store_;
  // Shared by the names of all kinds and raised before use, so the first is 1 and no number comes
  // twice in a store.
  int serial_ = 0;
  // The pools hold references of their own and keep their objects alive until the generator is
  // destroyed, which matters to the count of live objects in TearDown.
  std::vector<ComPtr<IZelPublishedAPI>> apis_;
  std::vector<ComPtr<IZelSoftwareModule>> modules_;
  std::vector<ComPtr<IZelHardwareAsset>> assets_;
  std::vector<ComPtr<IZelSession>> sessions_;
};

// ---------------------------------------------------------------------------------------------
// Comparing the written store (a) with the store read back (b)

class Comparison {
 public:
  // Must be given the same store that Stores gets as b. References found in b are looked up in it
  // by name to check that they are its own objects.
  explicit Comparison(IZelConfigStore* read) : read_(read) {}

  // One line per difference, at most 40. An empty list after Stores means that the two stores are
  // equal in all that was compared.
  std::vector<std::string> differences;

  void Stores(IZelConfigStore* a, IZelConfigStore* b) {
    Text("store", "Name", Get(a, &IZelConfigStore::get_Name), Get(b, &IZelConfigStore::get_Name));
    Text("store", "Description", Get(a, &IZelConfigStore::get_Description), Get(b, &IZelConfigStore::get_Description));
    Text("store", "Vendor", Get(a, &IZelConfigStore::get_Vendor), Get(b, &IZelConfigStore::get_Vendor));
    // Each deduces the collection type from the two pointers and the element type from the method
    // passed in. ActualLocation is not compared here, as the two stores are meant to differ in it.
    Each("PublishedAPIs", Collection(a, &IZelConfigStore::get_PublishedAPIs),
         Collection(b, &IZelConfigStore::get_PublishedAPIs), &Comparison::Api);
    Each("SoftwareModules", Collection(a, &IZelConfigStore::get_SoftwareModules),
         Collection(b, &IZelConfigStore::get_SoftwareModules), &Comparison::Module);
    Each("HardwareAssets", Collection(a, &IZelConfigStore::get_HardwareAssets),
         Collection(b, &IZelConfigStore::get_HardwareAssets), &Comparison::Asset);
    Each("DriverSessions", Collection(a, &IZelConfigStore::get_DriverSessions),
         Collection(b, &IZelConfigStore::get_DriverSessions), &Comparison::DriverSession);
    Each("Sessions", Collection(a, &IZelConfigStore::get_Sessions), Collection(b, &IZelConfigStore::get_Sessions),
         &Comparison::Session);
    Each("LogicalNames", Collection(a, &IZelConfigStore::get_LogicalNames),
         Collection(b, &IZelConfigStore::get_LogicalNames), &Comparison::LogicalName);
  }

 private:
  void Differs(const std::string& path, const std::string& what) {
    // The cap keeps the report readable when one early fault makes everything after it differ.
    if (differences.size() < 40) differences.push_back(path + ": " + what);
  }
  void Text(const std::string& path, const char* property, const std::u16string& a, const std::u16string& b) {
    if (a != b) Differs(path + "." + property, "\"" + Utf8(a) + "\" became \"" + Utf8(b) + "\"");
  }
  void Integer(const std::string& path, const char* property, LONG a, LONG b) {
    if (a != b) Differs(path + "." + property, std::to_string(a) + " became " + std::to_string(b));
  }
  // The file keeps only true or false; true reads back as all bits set.
  void Boolean(const std::string& path, const char* property, VARIANT_BOOL a, VARIANT_BOOL b) {
    // The rule is one-sided: 5 in a must be -1 in b, and 0 must be 0. A 5 in b would be reported
    // although a holds the same.
    const VARIANT_BOOL expected = a != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    if (b != expected) Differs(path + "." + property, std::to_string(a) + " became " + std::to_string(b));
  }
  void Real(const std::string& path, const char* property, double a, double b) {
    // Two NaNs count as equal whatever their bits, since the payload is not part of what is
    // compared.
    if (std::isnan(a) && std::isnan(b)) return;
    // Compares bits, not values: with == the loss of the sign of -0.0 would go unnoticed.
    if (std::memcmp(&a, &b, sizeof a) != 0) {
      char text[96];
      // 17 significant digits tell any two doubles apart, so a change in the last bit shows in the
      // text. The longest number takes 24 characters, so two of them, the 8 between and the
      // terminator make 57 of the 96.
      std::snprintf(text, sizeof text, "%.17g became %.17g", a, b);
      Differs(path + "." + property, text);
    }
  }
  // A reference of b must name the same object as a's and be the very object b's store holds.
  void SameObject(const std::string& path, const char* what, IUnknown* inB, IUnknown* heldByB) {
    // A null heldByB means that the lookup by name found nothing, which is a difference too.
    // Identities are compared because pointers to two interfaces of one object need not be equal.
    // inB must not be null; the callers have tested it.
    if (!heldByB || cvplat::IdentityOf(inB).get() != cvplat::IdentityOf(heldByB).get())
      Differs(path, std::string(what) + " is not the object of the reading store's global collection");
  }

  // Walks two collections by position and compares their members.
  template <class C, class E>
  void Each(const std::string& path, const ComPtr<C>& a, const ComPtr<C>& b,
            void (Comparison::*compare)(const std::string&, E*, E*)) {
    if (!a || !b) return Differs(path, "collection missing");
    const LONG count = CountOf(a.get());
    // Must come before the counts are compared: if Count failed on both sides, -1 would equal -1,
    // the loop would not run and the collections would pass as equal.
    if (count < 0) return Differs(path, "Count cannot be read");
    // With different counts the positions no longer pair up the same members, so comparing them
    // would report differences that mean nothing.
    if (count != CountOf(b.get()))
      return Differs(path, std::to_string(count) + " members became " + std::to_string(CountOf(b.get())));
    // Positions start at 1 and include the count itself.
    for (LONG i = 1; i <= count; ++i) {
      auto x = At<E>(a.get(), i);
      auto y = At<E>(b.get(), i);
      const std::string at = path + "[" + std::to_string(i) + "]";
      if (!x || !y) {
        Differs(at, "member missing");
        continue;
      }
      (this->*compare)(at, x.get(), y.get());
    }
  }

  // Finds the API in the reading store's global collection by name, both versions and type, the
  // four values its get_Item takes. The result is null if none matches, and SameObject reports
  // that.
  ComPtr<IZelPublishedAPI> ReadApi(IZelPublishedAPI* like) {
    ComPtr<IZelPublishedAPICollection> apis;
    read_->get_PublishedAPIs(apis.put());
    Bstr name, type;
    like->get_Name(name.put());
    like->get_Type(type.put());
    ComPtr<IZelPublishedAPI> found;
    apis->get_Item(NameIndex(name), Get(like, &IZelPublishedAPI::get_MajorVersion),
                   Get(like, &IZelPublishedAPI::get_MinorVersion), type.get(), found.put());
    return found;
  }
  // The counterpart of ReadApi for collections whose get_Item takes a name alone. The collection
  // type follows from the getter and the element type from like. The lookup can stand for the
  // object because the generator gives each one a name of its own.
  template <class C, class E, class O>
  static ComPtr<E> ReadMember(O* store, HRESULT (STDMETHODCALLTYPE IZelConfigStore::*getter)(C**), E* like) {
    ComPtr<C> collection;
    (store->*getter)(collection.put());
    Bstr name;
    like->get_Name(name.put());
    ComPtr<E> found;
    collection->get_Item(NameIndex(name), found.put());
    return found;
  }

  void Api(const std::string& path, IZelPublishedAPI* a, IZelPublishedAPI* b) {
    Text(path, "Name", Get(a, &IZelPublishedAPI::get_Name), Get(b, &IZelPublishedAPI::get_Name));
    Integer(path, "MajorVersion", Get(a, &IZelPublishedAPI::get_MajorVersion), Get(b, &IZelPublishedAPI::get_MajorVersion));
    Integer(path, "MinorVersion", Get(a, &IZelPublishedAPI::get_MinorVersion), Get(b, &IZelPublishedAPI::get_MinorVersion));
    Text(path, "Type", Get(a, &IZelPublishedAPI::get_Type), Get(b, &IZelPublishedAPI::get_Type));
  }
  // For APIs reached through a module or an API reference. The global collection is walked with
  // plain Api, since there the object would be compared with itself.
  void ModuleApi(const std::string& path, IZelPublishedAPI* a, IZelPublishedAPI* b) {
    Api(path, a, b);
    SameObject(path, "published API", b, ReadApi(b).get());
  }

  void Component(const std::string& path, IZelDataComponent* a, IZelDataComponent* b) {
    using D = IZelDataComponent;
    Text(path, "Name", Get(a, &D::get_Name), Get(b, &D::get_Name));
    Text(path, "Description", Get(a, &D::get_Description), Get(b, &D::get_Description));
    Boolean(path, "ReadOnly", Get(a, &D::get_ReadOnly), Get(b, &D::get_ReadOnly));
    Text(path, "UsedInSession", Get(a, &D::get_UsedInSession), Get(b, &D::get_UsedInSession));
    Text(path, "Type", Get(a, &D::get_Type), Get(b, &D::get_Type));
    Integer(path, "HelpContextID", Get(a, &D::get_HelpContextID), Get(b, &D::get_HelpContextID));
    Text(path, "HelpFilePath", Get(a, &D::get_HelpFilePath), Get(b, &D::get_HelpFilePath));
    Text(path, "SoftwareModuleKey", Get(a, &D::get_SoftwareModuleKey), Get(b, &D::get_SoftwareModuleKey));
    const ComPtr<D> x(a), y(b);
    // The kind is found by asking a for each value interface in turn, and b must then offer the
    // same one. A mismatch ends the comparison, as there is no common value left to read.
    if (auto p = x.As<IZelBoolean>()) {
      auto q = y.As<IZelBoolean>();
      if (!q) return Differs(path, "is no longer a Boolean");
      Boolean(path, "Value", Get(p.get(), &IZelBoolean::get_Value), Get(q.get(), &IZelBoolean::get_Value));
    } else if (auto p = x.As<IZelInteger>()) {
      auto q = y.As<IZelInteger>();
      if (!q) return Differs(path, "is no longer an Integer");
      Text(path, "Units", Get(p.get(), &IZelInteger::get_Units), Get(q.get(), &IZelInteger::get_Units));
      Integer(path, "Value", Get(p.get(), &IZelInteger::get_Value), Get(q.get(), &IZelInteger::get_Value));
    } else if (auto p = x.As<IZelReal>()) {
      auto q = y.As<IZelReal>();
      if (!q) return Differs(path, "is no longer a Real");
      Text(path, "Units", Get(p.get(), &IZelReal::get_Units), Get(q.get(), &IZelReal::get_Units));
      Real(path, "Value", Get(p.get(), &IZelReal::get_Value), Get(q.get(), &IZelReal::get_Value));
    } else if (auto p = x.As<IZelString>()) {
      auto q = y.As<IZelString>();
      if (!q) return Differs(path, "is no longer a String");
      Text(path, "Value", Get(p.get(), &IZelString::get_Value), Get(q.get(), &IZelString::get_Value));
    } else if (auto p = x.As<IZelAPIReference>()) {
      auto q = y.As<IZelAPIReference>();
      if (!q) return Differs(path, "is no longer an APIReference");
      Text(path, "Value", Get(p.get(), &IZelAPIReference::get_Value), Get(q.get(), &IZelAPIReference::get_Value));
      ComPtr<IZelPublishedAPI> apiA, apiB;
      p->get_PublishedAPI(apiA.put());
      q->get_PublishedAPI(apiB.put());
      // A missing API is a difference even if both sides lack it, in which case it reads "lost".
      // The generator gives each reference an API, so none should be without.
      if (!apiA || !apiB) return Differs(path + ".PublishedAPI", apiB ? "appeared" : "lost");
      ModuleApi(path + ".PublishedAPI", apiA.get(), apiB.get());
    } else if (auto p = x.As<IZelStructure>()) {
      auto q = y.As<IZelStructure>();
      if (!q) return Differs(path, "is no longer a Structure");
      // Recurses through Components and Each back into Component, one level per nested structure;
      // the path grows with it, so a difference names the exact member.
      Components(path, Collection(p.get(), &IZelStructure::get_DataComponents).get(),
                 Collection(q.get(), &IZelStructure::get_DataComponents).get());
    } else {
      // Reached when a offers none of the six interfaces above. A new kind of component must be
      // added to the chain or it ends up here.
      Differs(path, "of no known kind");
    }
  }
  void Components(const std::string& path, IZelDataComponentCollection* a, IZelDataComponentCollection* b) {
    Each(path + ".DataComponents", ComPtr<IZelDataComponentCollection>(a), ComPtr<IZelDataComponentCollection>(b),
         &Comparison::Component);
  }

  void PhysicalRange(const std::string& path, IZelPhysicalRange* a, IZelPhysicalRange* b) {
    Text(path, "Name", Get(a, &IZelPhysicalRange::get_Name), Get(b, &IZelPhysicalRange::get_Name));
    Integer(path, "Min", Get(a, &IZelPhysicalRange::get_Min), Get(b, &IZelPhysicalRange::get_Min));
    Integer(path, "Max", Get(a, &IZelPhysicalRange::get_Max), Get(b, &IZelPhysicalRange::get_Max));
  }
  void PhysicalName(const std::string& path, IZelPhysicalName* a, IZelPhysicalName* b) {
    Text(path, "Name", Get(a, &IZelPhysicalName::get_Name), Get(b, &IZelPhysicalName::get_Name));
    Text(path, "RCName", Get(a, &IZelPhysicalName::get_RCName), Get(b, &IZelPhysicalName::get_RCName));
    Each(path + ".PhysicalRanges", Collection(a, &IZelPhysicalName::get_PhysicalRanges),
         Collection(b, &IZelPhysicalName::get_PhysicalRanges), &Comparison::PhysicalRange);
    // Recurses into nested names and ends where a collection is empty.
    Each(path + ".PhysicalNames", Collection(a, &IZelPhysicalName::get_PhysicalNames),
         Collection(b, &IZelPhysicalName::get_PhysicalNames), &Comparison::PhysicalName);
  }

  void Module(const std::string& path, IZelSoftwareModule* a, IZelSoftwareModule* b) {
    using M = IZelSoftwareModule2;
    // The last three text properties need the second interface. The other getters are written with
    // M as well but are called on a and b, which works because the address of an inherited member
    // has the type of its base.
    const auto x = ComPtr<IZelSoftwareModule>(a).As<M>();
    const auto y = ComPtr<IZelSoftwareModule>(b).As<M>();
    if (!x || !y) return Differs(path, "module without its second interface");
    Text(path, "Name", Get(a, &M::get_Name), Get(b, &M::get_Name));
    Text(path, "Description", Get(a, &M::get_Description), Get(b, &M::get_Description));
    Text(path, "ProgID", Get(a, &M::get_ProgID), Get(b, &M::get_ProgID));
    // The generator sets ModulePath32 and ModulePath64 but not this one, so what is compared is
    // whatever each store reports for it.
    Text(path, "ModulePath", Get(a, &M::get_ModulePath), Get(b, &M::get_ModulePath));
    Text(path, "Prefix", Get(a, &M::get_Prefix), Get(b, &M::get_Prefix));
    Text(path, "SupportedInstrumentModels", Get(a, &M::get_SupportedInstrumentModels),
         Get(b, &M::get_SupportedInstrumentModels));
    Text(path, "AssemblyQualifiedClassName", Get(x.get(), &M::get_AssemblyQualifiedClassName),
         Get(y.get(), &M::get_AssemblyQualifiedClassName));
    Text(path, "ModulePath32", Get(x.get(), &M::get_ModulePath32), Get(y.get(), &M::get_ModulePath32));
    Text(path, "ModulePath64", Get(x.get(), &M::get_ModulePath64), Get(y.get(), &M::get_ModulePath64));
    Components(path, Collection(a, &M::get_DataComponents).get(), Collection(b, &M::get_DataComponents).get());
    Each(path + ".PhysicalNames", Collection(a, &M::get_PhysicalNames), Collection(b, &M::get_PhysicalNames),
         &Comparison::PhysicalName);
    // ModuleApi rather than Api: equal values are not enough here, the entries must be the objects
    // of the reading store's own collection.
    Each(path + ".PublishedAPIs", Collection(a, &M::get_PublishedAPIs), Collection(b, &M::get_PublishedAPIs),
         &Comparison::ModuleApi);
  }

  void Asset(const std::string& path, IZelHardwareAsset* a, IZelHardwareAsset* b) {
    using H = IZelHardwareAsset;
    Text(path, "Name", Get(a, &H::get_Name), Get(b, &H::get_Name));
    Text(path, "Description", Get(a, &H::get_Description), Get(b, &H::get_Description));
    Text(path, "IOResourceDescriptor", Get(a, &H::get_IOResourceDescriptor), Get(b, &H::get_IOResourceDescriptor));
    Components(path, Collection(a, &H::get_DataComponents).get(), Collection(b, &H::get_DataComponents).get());
  }

  void VirtualRange(const std::string& path, IZelVirtualRange* a, IZelVirtualRange* b) {
    using R = IZelVirtualRange;
    Text(path, "Name", Get(a, &R::get_Name), Get(b, &R::get_Name));
    Integer(path, "Min", Get(a, &R::get_Min), Get(b, &R::get_Min));
    Integer(path, "Max", Get(a, &R::get_Max), Get(b, &R::get_Max));
    Integer(path, "StartingPhysicalIndex", Get(a, &R::get_StartingPhysicalIndex), Get(b, &R::get_StartingPhysicalIndex));
  }
  void VirtualName(const std::string& path, IZelVirtualName* a, IZelVirtualName* b) {
    Text(path, "Name", Get(a, &IZelVirtualName::get_Name), Get(b, &IZelVirtualName::get_Name));
    Text(path, "MapTo", Get(a, &IZelVirtualName::get_MapTo), Get(b, &IZelVirtualName::get_MapTo));
    Each(path + ".VirtualRanges", Collection(a, &IZelVirtualName::get_VirtualRanges),
         Collection(b, &IZelVirtualName::get_VirtualRanges), &Comparison::VirtualRange);
  }

  // Serves plain and driver sessions alike. The bindings are compared in three steps: present on
  // both sides or on neither, the same name, and then identity with the object that the reading
  // store holds under that name.
  void Session(const std::string& path, IZelSession* a, IZelSession* b) {
    using S = IZelSession;
    Text(path, "Name", Get(a, &S::get_Name), Get(b, &S::get_Name));
    Text(path, "Description", Get(a, &S::get_Description), Get(b, &S::get_Description));
    Text(path, "SoftwareModuleName", Get(a, &S::get_SoftwareModuleName), Get(b, &S::get_SoftwareModuleName));
    Components(path, Collection(a, &S::get_DataComponents).get(), Collection(b, &S::get_DataComponents).get());
    Each(path + ".VirtualNames", Collection(a, &S::get_VirtualNames), Collection(b, &S::get_VirtualNames),
         &Comparison::VirtualName);
    ComPtr<IZelHardwareAsset> assetA, assetB;
    a->get_HardwareAsset(assetA.put());
    b->get_HardwareAsset(assetB.put());
    // The negations turn the pointers into booleans, so this is true when exactly one side has an
    // asset. Two unbound sessions pass both branches without a difference.
    if (!assetA != !assetB) {
      Differs(path + ".HardwareAsset", assetB ? "appeared" : "lost");
    } else if (assetA) {
      Text(path + ".HardwareAsset", "Name", Get(assetA.get(), &IZelHardwareAsset::get_Name),
           Get(assetB.get(), &IZelHardwareAsset::get_Name));
      SameObject(path + ".HardwareAsset", "hardware asset", assetB.get(),
                 ReadMember(read_, &IZelConfigStore::get_HardwareAssets, assetB.get()).get());
    }
    ComPtr<IZelSoftwareModule> moduleA, moduleB;
    a->get_SoftwareModule(moduleA.put());
    b->get_SoftwareModule(moduleB.put());
    if (!moduleA != !moduleB) {
      Differs(path + ".SoftwareModule", moduleB ? "appeared" : "lost");
    } else if (moduleA) {
      Text(path + ".SoftwareModule", "Name", Get(moduleA.get(), &IZelSoftwareModule::get_Name),
           Get(moduleB.get(), &IZelSoftwareModule::get_Name));
      SameObject(path + ".SoftwareModule", "software module", moduleB.get(),
                 ReadMember(read_, &IZelConfigStore::get_SoftwareModules, moduleB.get()).get());
    }
    // Asks the objects themselves what they are, so a session that changed kind in the file is
    // noticed, and the driver options are read when both are driver sessions.
    const auto x = ComPtr<S>(a).As<IZelDriverSession>();
    const auto y = ComPtr<S>(b).As<IZelDriverSession>();
    if (!x != !y) return Differs(path, y ? "became a driver session" : "is no longer a driver session");
    if (x) DriverOptions(path, x.get(), y.get());
  }
  void DriverOptions(const std::string& path, IZelDriverSession* a, IZelDriverSession* b) {
    using D = IZelDriverSession;
    Text(path, "DriverSetup", Get(a, &D::get_DriverSetup), Get(b, &D::get_DriverSetup));
    Boolean(path, "Cache", Get(a, &D::get_Cache), Get(b, &D::get_Cache));
    Boolean(path, "InterchangeCheck", Get(a, &D::get_InterchangeCheck), Get(b, &D::get_InterchangeCheck));
    Boolean(path, "QueryInstrStatus", Get(a, &D::get_QueryInstrStatus), Get(b, &D::get_QueryInstrStatus));
    Boolean(path, "RangeCheck", Get(a, &D::get_RangeCheck), Get(b, &D::get_RangeCheck));
    Boolean(path, "RecordCoercions", Get(a, &D::get_RecordCoercions), Get(b, &D::get_RecordCoercions));
    Boolean(path, "Simulate", Get(a, &D::get_Simulate), Get(b, &D::get_Simulate));
  }
  // The derived pointers convert to IZelSession, and Session finds the driver interface again by
  // itself, so the options are not skipped.
  void DriverSession(const std::string& path, IZelDriverSession* a, IZelDriverSession* b) { Session(path, a, b); }

  void LogicalName(const std::string& path, IZelLogicalName* a, IZelLogicalName* b) {
    Text(path, "Name", Get(a, &IZelLogicalName::get_Name), Get(b, &IZelLogicalName::get_Name));
    Text(path, "Description", Get(a, &IZelLogicalName::get_Description), Get(b, &IZelLogicalName::get_Description));
    ComPtr<IZelSession> sessionA, sessionB;
    a->get_Session(sessionA.put());
    b->get_Session(sessionB.put());
    if (!sessionA != !sessionB) return Differs(path + ".Session", sessionB ? "appeared" : "lost");
    if (!sessionA) return;
    Text(path + ".Session", "Name", Get(sessionA.get(), &IZelSession::get_Name),
         Get(sessionB.get(), &IZelSession::get_Name));
    if (!sessionA.As<IZelDriverSession>() != !sessionB.As<IZelDriverSession>())
      Differs(path + ".Session", "changed between session and driver session");
    // The lookup goes to the Sessions collection for driver sessions too, so the check needs them
    // to be found there by name as well.
    SameObject(path + ".Session", "session", sessionB.get(),
               ReadMember(read_, &IZelConfigStore::get_Sessions, sessionB.get()).get());
  }

  IZelConfigStore* read_;
};

// ---------------------------------------------------------------------------------------------

std::string FileText(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are in the file, which a byte-for-byte comparison needs. A
  // file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the text of the root's ActualLocation element (or its empty form) with a marker.
std::string WithoutActualLocation(std::string text) {
  const std::string empty = "<ActualLocation/>";
  // A store that was never read writes the empty form and one that was read writes the filled one;
  // both become the same "@", so they no longer count as a difference.
  if (const auto at = text.find(empty); at != std::string::npos) return text.replace(at, empty.size(), "@");
  const auto begin = text.find("<ActualLocation>");
  const auto end = text.find("</ActualLocation>");
  if (begin == std::string::npos || end == std::string::npos || end < begin) return text;
  // The length runs from the opening tag to the end of the closing one. With begin at 100 and end
  // at 130 it is 130 + 17 - 100 = 47 characters. Text without a complete element was returned
  // unchanged above.
  return text.replace(begin, end + std::strlen("</ActualLocation>") - begin, "@");
}

std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(a.begin(), a.begin() + at, '\n'));
  // The search starts one before the difference, so if that is itself a line end, the line it
  // closes is shown and not the next one.
  const std::size_t from = a.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t start = from == std::string::npos ? 0 : from + 1;
  // One start serves both texts, as they are equal up to the difference. On a last line without a
  // line end, find gives npos and substr stops at the end of the text.
  return "line " + std::to_string(line) + ": first write \"" + a.substr(start, a.find('\n', start) - start) +
         "\", second write \"" + b.substr(start, b.find('\n', start) - start) + "\"";
}

// Removing every published API and hardware asset: the reading store must refuse
// exactly what the written store refuses, so references read from the file are recorded with
// the objects they name just as the reference setters record them.
std::vector<std::string> RemovalOutcomes(IZelConfigStore* store) {
  // Consumes the store, so it must be the last thing done with it. The outcome of each attempt is
  // kept as text with its status, in the same order for both stores, so the two lists can be
  // compared directly.
  std::vector<std::string> outcomes;
  ComPtr<IZelPublishedAPICollection> apis;
  store->get_PublishedAPIs(apis.put());
  // The objects are gathered before the first removal, since removing while walking would shift
  // the positions of those still to come.
  std::vector<ComPtr<IZelPublishedAPI>> apiList;
  for (LONG i = 1; i <= CountOf(apis.get()); ++i) apiList.push_back(At<IZelPublishedAPI>(apis.get(), i));
  for (const auto& api : apiList) {
    Bstr name, type;
    api->get_Name(name.put());
    api->get_Type(type.put());
    const HRESULT hr = apis->Remove(NameIndex(name), Get(api.get(), &IZelPublishedAPI::get_MajorVersion),
                                    Get(api.get(), &IZelPublishedAPI::get_MinorVersion), type.get());
    outcomes.push_back("remove published API " + name.utf8() + ": " + std::to_string(hr));
  }
  ComPtr<IZelHardwareAssetCollection> assets;
  store->get_HardwareAssets(assets.put());
  std::vector<Bstr> names;
  for (LONG i = 1; i <= CountOf(assets.get()); ++i) {
    Bstr name;
    At<IZelHardwareAsset>(assets.get(), i)->get_Name(name.put());
    names.push_back(name);
  }
  for (const Bstr& name : names)
    outcomes.push_back("remove hardware asset " + name.utf8() + ": " + std::to_string(assets->Remove(NameIndex(name))));
  // Refusals are expected here, so their error record is taken away and a later message does not
  // quote it.
  testing_support::TakeErrorRecord();
  return outcomes;
}

// Gives each test a scratch registry with a data folder that holds the schema, and checks at the
// end that no object outlived the test.
class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataFolder_ = registry_.folder() / "data";
    std::filesystem::create_directories(dataFolder_);
    std::filesystem::copy_file(CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd",
                               dataFolder_ / "ZelConfigurationStore_1-6.xsd");
    // The folder and the schema are in place before the registry names them, and all of this comes
    // before the test makes its first store.
    registry_.SetBoth("SOFTWARE\\ZEL", "ZelDataDir", dataFolder_.string());
    testing_support::TakeErrorRecord();
    // Read right after the error record is taken, as in TearDown, so whatever that record may hold
    // is absent from both counts.
    baseline_ = cvplat::LiveObjectCount();
  }
  void TearDown() override {
    testing_support::TakeErrorRecord();
    EXPECT_EQ(cvplat::LiveObjectCount(), baseline_) << "objects outlived their stores";
  }

  // Builds, writes, reads and writes again for one seed, then compares files, members and the
  // outcome of removals. The files carry the seed in their names, so those of an earlier seed stay
  // as they were.
  void RoundTrip(unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::filesystem::path first = registry_.folder() / ("first-" + std::to_string(seed) + ".xml");
    const std::filesystem::path second = registry_.folder() / ("second-" + std::to_string(seed) + ".xml");
    // Declared before the generator, which is therefore destroyed first and gives up its pooled
    // references while the store still exists.
    auto written = Make<IZelConfigStore>(CLSID_ZelConfigStore);
    Generator generator(seed, written.get());
    generator.Build();
    // An ASSERT inside the generator left just its own method. Without this check a half-built
    // store would be written and compared.
    if (HasFatalFailure()) return;
    ASSERT_EQ(written->Serialize(Bstr::FromUtf8(first.string()).get()), S_OK) << testing_support::TakeDescription();

    auto read = Make<IZelConfigStore>(CLSID_ZelConfigStore);
    ASSERT_EQ(read->Deserialize(Bstr::FromUtf8(first.string()).get()), S_OK) << testing_support::TakeDescription();
    // The second write comes before the comparison and the removals, so the file shows the store
    // just as it was read.
    ASSERT_EQ(read->Serialize(Bstr::FromUtf8(second.string()).get()), S_OK) << testing_support::TakeDescription();

    const std::string firstText = FileText(first);
    const std::string secondText = FileText(second);
    // Checked on the raw texts, before the marker replaces the element: the first store was never
    // read from a file, and the second must name the file it was read from.
    EXPECT_NE(firstText.find("<ActualLocation/>"), std::string::npos);
    EXPECT_NE(secondText.find("<ActualLocation>" + first.string() + "</ActualLocation>"), std::string::npos);
    const std::string a = WithoutActualLocation(firstText);
    const std::string b = WithoutActualLocation(secondText);
    EXPECT_TRUE(a == b) << FirstDifference(a, b);

    Comparison comparison(read.get());
    comparison.Stores(written.get(), read.get());
    std::string report;
    for (const std::string& difference : comparison.differences) report += "\n  " + difference;
    EXPECT_TRUE(comparison.differences.empty()) << "the store read back differs:" << report;

    // Comes last because it takes the stores apart. The two calls may run in either order, as each
    // works on its own store.
    EXPECT_EQ(RemovalOutcomes(written.get()), RemovalOutcomes(read.get()));
  }

  testing_support::ScratchRegistry registry_;
  std::filesystem::path dataFolder_;
  long baseline_ = 0;
};

TEST_F(RoundTripTest, RandomStoresSurviveWriteReadWrite) {
  // The seeds are fixed, so a failure can be run again from the seed in its trace.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    RoundTrip(seed);
    // An ASSERT in RoundTrip returns from that method alone, so the loop has to stop by itself.
    // Differences found with EXPECT do not end it, and the remaining seeds still run.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
