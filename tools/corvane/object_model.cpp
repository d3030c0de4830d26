/*
 * Describes the kinds of store object as a table of data, so that callers can read, write, list
 * and create objects without knowing their interfaces. BuildKinds fills the table from small
 * factories, which wrap interface getters and setters in closures that query the object for its
 * interface on each use. Kinds builds the table on first use and keeps it, and lookups hand out
 * pointers into it. Names depend on it too: NameOf finds an object's kind by probing its
 * interfaces, then runs that kind's "Name" read. Collections sit behind one base class whose
 * entries are found by position, counted from 1, or by segment, the text SegmentOf makes. Building
 * the table also fills the map of plain name writes that SetStoredName uses, so the table has to
 * exist before that map is searched.
 */
#include "tools/corvane/object_model.h"

#include "entries/usage_words.h"
#include "store/store_shape.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/name_rules.h"
#include "tools/corvane/suggestion.h"
#include "tools/corvane/value_text.h"

#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>
#include <platform/collection_access.h>

#include <algorithm>
#include <map>

namespace corvane_cli {
namespace {

using cvplat::Bstr;
using cvplat::InterfaceTraits;

// Gives a null pointer both for a null object and for one without the interface. The HRESULT can
// be dropped because QueryInterface sets its out pointer to null when it fails, so the pointer
// alone tells the outcome.
template <class I>
ComPtr<I> Query(IUnknown* object) {
  ComPtr<I> result;
  if (object) object->QueryInterface(InterfaceTraits<I>::iid(), result.put_void());
  return result;
}

// The throwing form of Query, for code that goes on to call through the pointer. The property and
// child closures use it, so applying one to an object of another kind ends in a CommandFailure and
// not in a call through null.
template <class I>
ComPtr<I> Require(IUnknown* object) {
  ComPtr<I> result = Query<I>(object);
  if (!result) throw CommandFailure("the object does not have this property");
  return result;
}

// A read that fails shows as null: the tool shows what it can rather than nothing.
Json ReadFailed() {
  DiscardFailure();
  return Json(nullptr);
}

// ---- collections -------------------------------------------------------------------------

template <class C> struct ElementOf;
// Maps a collection interface to the interface of its entries. The primary template has no
// definition, so wrapping a collection that lacks a line here fails to compile.
template <> struct ElementOf<IZelHardwareAssetCollection> { using type = IZelHardwareAsset; };
template <> struct ElementOf<IZelDriverSessionCollection> { using type = IZelDriverSession; };
template <> struct ElementOf<IZelLogicalNameCollection> { using type = IZelLogicalName; };
template <> struct ElementOf<IZelSessionCollection> { using type = IZelSession; };
template <> struct ElementOf<IZelSoftwareModuleCollection> { using type = IZelSoftwareModule; };
template <> struct ElementOf<IZelPhysicalNameCollection> { using type = IZelPhysicalName; };
template <> struct ElementOf<IZelPhysicalRangeCollection> { using type = IZelPhysicalRange; };
template <> struct ElementOf<IZelVirtualNameCollection> { using type = IZelVirtualName; };
template <> struct ElementOf<IZelVirtualRangeCollection> { using type = IZelVirtualRange; };
template <> struct ElementOf<IZelDataComponentCollection> { using type = IZelDataComponent; };

// Gives the opening of a failed lookup's message, for example: nothing named "Dmm" in
// SoftwareModules. The caller adds the colon and the store's own description.
std::string LookupContext(std::string_view segment, const std::string& collection) {
  std::string context("nothing named \"");
  context.append(segment).append("\" in ").append(collection);
  return context;
}

template <> struct ElementOf<IZelPublishedAPICollection> { using type = IZelPublishedAPI; };

// What identifies a published API in its collections.
struct ApiKey {
  Bstr name, type;
  // Zeroed so that the numbers are defined even if a getter returns without writing them.
  LONG major = 0, minor = 0;
};
ApiKey KeyOf(IZelPublishedAPI* api) {
  ApiKey key;
  api->get_Name(key.name.put());
  api->get_MajorVersion(&key.major);
  api->get_MinorVersion(&key.minor);
  api->get_Type(key.type.put());
  return key;
}

// One implementation for the store's collection interfaces, which differ in their entry type.
// Published APIs also differ in the arguments of get_Item and Remove; "if constexpr" in a template
// drops the branch that does not apply, so each instantiation compiles only against the signature
// its interface has.
template <class C>
class TypedCollection : public Collection {
 protected:
  using E = typename ElementOf<C>::type;
  // Published APIs take their versions and type beside the index; a position ignores them.
  static constexpr bool kPublishedApis = std::is_same_v<C, IZelPublishedAPICollection>;

 public:
  TypedCollection(std::string name, ComPtr<C> collection) : Collection(std::move(name)), c_(std::move(collection)) {}

  long Count() override {
    LONG count = 0;
    Check(c_->get_Count(&count), "counting " + name());
    return count;
  }
  // A failed fetch comes back as null and not as an exception, so a loop over positions can skip
  // one entry and go on with the rest. Callers have to test the result.
  ComPtr<IUnknown> At(long position) override {
    ComPtr<E> element;
    if (FAILED(Item(cvplat::PositionIndex(static_cast<LONG>(position)), &element))) {
      DiscardFailure();
      return nullptr;
    }
    // Hands out IUnknown, so callers can hold entries of different collections alike and ask each
    // for its kind later.
    return Query<IUnknown>(element.get());
  }
  // Looks the name up in the store itself rather than comparing entries here, so the store's own
  // matching decides. Failure throws and does not give null.
  ComPtr<IUnknown> Find(std::string_view segment) override {
    const Bstr key = Bstr::FromUtf8(segment);
    ComPtr<E> element;
    const HRESULT hr = Item(cvplat::NameIndex(key.get()), &element);
    if (FAILED(hr)) {
      // Taken before the message is built, because EntrySegments below makes further store calls,
      // and At discards the failures it meets on the way.
      StoreRefusal refusal = TakeRefusal(hr);
      std::string message = LookupContext(segment, name());
      message.append(":\n").append(refusal.description).append(DidYouMean(segment, EntrySegments(*this)));
      // The refusal travels with the exception. It can be moved only now, since the message needed
      // its description first.
      throw CommandFailure(std::move(message), std::move(refusal));
    }
    return Query<IUnknown>(element.get());
  }
  // Returns the store's HRESULT and does not throw, so the caller words the failure. An element of
  // another kind has no E interface, and the store then receives a null pointer.
  HRESULT Add(IUnknown* element) override {
    ComPtr<E> typed = Query<E>(element);
    return c_->Add(typed.get());
  }
  // The store removes by key, not by object, so the key is first read back from the element. It
  // must therefore still carry the name it has in the collection. The key is held in a local so
  // that its strings last through the call.
  HRESULT Remove(IUnknown* element) override {
    if constexpr (kPublishedApis) {
      const ApiKey key = KeyOf(Require<IZelPublishedAPI>(element).get());
      return c_->Remove(cvplat::NameIndex(key.name.get()), key.major, key.minor, key.type.get());
    } else {
      const Bstr key = Bstr::FromUtf8(NameOf(element));
      return c_->Remove(cvplat::NameIndex(key.get()));
    }
  }

 private:
  // Shared by At and Find. For published APIs the versions go in as 0 whichever of the two calls,
  // which is why a lookup by name needs the override in PublishedApiCollection.
  HRESULT Item(const VARIANT& index, ComPtr<E>* element) {
    if constexpr (kPublishedApis) {
      const Bstr none;
      return c_->get_Item(index, 0, 0, none.get(), element->put());
    } else {
      return c_->get_Item(index, element->put());
    }
  }

  ComPtr<C> c_;
};

// Published APIs are keyed by name, versions and type together.
class PublishedApiCollection final : public TypedCollection<IZelPublishedAPICollection> {
 public:
  using TypedCollection::TypedCollection;

  // The composite key ("Dmm.4.1.COM"), or a name that only one API in the collection carries.
  ComPtr<IUnknown> Find(std::string_view segment) override {
    // One pass looks for both forms. With Dmm.4.1.COM and Dmm.4.2.COM present, "Dmm.4.1.COM"
    // returns the first at once, while "Dmm" brings the count to 2 and is refused as ambiguous.
    // With only one of them present, "Dmm" returns it. Both comparisons are exact, letter case
    // included.
    ComPtr<IUnknown> byName;
    int named = 0;
    const long count = Count();
    for (long position = 1; position <= count; ++position) {
      ComPtr<IUnknown> api = At(position);
      // SegmentOf and NameOf need an object, so an entry that At could not fetch has to be passed
      // over here.
      if (!api) continue;
      // A full key wins even after bare names have matched, so whether a name is ambiguous is
      // judged only once the loop has seen all positions.
      if (SegmentOf(api.get()) == segment) return api;
      // The count goes up only when the name matches, and only the first match is kept.
      if (NameOf(api.get()) == segment && ++named == 1) byName = api;
    }
    if (named == 1) return byName;
    if (named > 1) {
      std::string message("more than one published API is named \"");
      message.append(segment).append("\" in ").append(name()).append(
          "; name it with its versions and type, as Name.Major.Minor.Type");
      throw CommandFailure(message);
    }
    // Let the store say it holds no such API, in its own words.
    return TypedCollection::Find(segment);
  }
};

// Keeps the choice of class in one place, so published APIs get the composite key lookup whether
// they are reached from the store or from a module.
template <class C>
std::unique_ptr<Collection> Wrap(std::string name, ComPtr<C> collection) {
  if constexpr (std::is_same_v<C, IZelPublishedAPICollection>) {
    return std::make_unique<PublishedApiCollection>(std::move(name), std::move(collection));
  } else {
    return std::make_unique<TypedCollection<C>>(std::move(name), std::move(collection));
  }
}

template <class I, class D, class C>
ChildCollection Child(const char* name, HRESULT (D::*get)(C**)) {
  return {name, [name, get](IUnknown* object) {
            ComPtr<I> owner = Require<I>(object);
            ComPtr<C> collection;
            Check((owner.get()->*get)(collection.put()), std::string("reading ") + name);
            return Wrap<C>(name, std::move(collection));
          }};
}

// ---- properties --------------------------------------------------------------------------

std::string SettingContext(const std::string& name) { return "setting " + name + " refused"; }

// Without a setter the property's write stays empty, which is what marks it as read-only;
// SoftwareModuleName and a setting's Type are made this way. Code that writes has to test for an
// empty write first, since calling an empty std::function throws.
template <class I, class D>
Property Text(const char* name, HRESULT (D::*get)(BSTR*), HRESULT (D::*put)(BSTR) = nullptr) {
  Property property{name, nullptr, nullptr, "text", {}};
  property.read = [get](IUnknown* object) -> Json {
    Bstr value;
    // The pointer from Require is a temporary that lives to the end of the full expression, so the
    // object stays held during the call. The other closures rely on the same rule.
    if (FAILED((Require<I>(object).get()->*get)(value.put()))) return ReadFailed();
    return value.utf8();
  };
  if (put)
    property.write = [put, name](IUnknown* object, const std::string& value, IZelConfigStore*) {
      // The temporary string likewise lasts until the setter has returned and Check has its
      // result.
      Check((Require<I>(object).get()->*put)(Bstr::FromUtf8(value).get()), SettingContext(name));
    };
  return property;
}

// How each value type is shown and read from the command line.
struct IntegerValue {
  // Scalar uses these members by name, so a new form needs all four: kType, Words, Show and Parse.
  // Show has to accept the type the getter yields, and Parse has to return one the setter takes.
  static constexpr const char* kType = "whole number";
  static std::vector<std::string> Words() { return {}; }
  static Json Show(LONG value) { return value; }
  static LONG Parse(const std::string& text, const std::string& name) { return ParseInteger(text, name); }
};
struct RealValue {
  static constexpr const char* kType = "number";
  static std::vector<std::string> Words() { return {}; }
  static Json Show(DOUBLE value) { return value; }
  static DOUBLE Parse(const std::string& text, const std::string& name) { return ParseReal(text, name); }
};
struct BooleanValue {
  static constexpr const char* kType = "true or false";
  // Lists the words in pairs, a true word followed by the false word at the same index. The loop
  // is bounded by kTrueWords alone, so kFalseWords must have at least as many entries.
  static std::vector<std::string> Words() {
    std::vector<std::string> words;
    for (size_t i = 0; i < std::size(kTrueWords); ++i) {
      words.emplace_back(kTrueWords[i]);
      words.emplace_back(kFalseWords[i]);
    }
    return words;
  }
  // Compares with 0 because VARIANT_TRUE is -1, not 1; any other nonzero value also shows as true.
  static Json Show(VARIANT_BOOL value) { return value != 0; }
  static VARIANT_BOOL Parse(const std::string& text, const std::string& name) {
    return ParseBoolean(text, name) ? VARIANT_TRUE : VARIANT_FALSE;
  }
};

// A number or truth value property; Form says how its values are shown and read.
template <class I, class Form, class D, class T>
Property Scalar(const char* name, HRESULT (D::*get)(T*), HRESULT (D::*put)(T)) {
  // The getter and setter share T, so a pair with different value types does not compile.
  return {name,
          [get](IUnknown* object) -> Json {
            T value{};
            if (FAILED((Require<I>(object).get()->*get)(&value))) return ReadFailed();
            return Form::Show(value);
          },
          [put, name](IUnknown* object, const std::string& value, IZelConfigStore*) {
            // Parse runs while the setter's argument is being made, so text it rejects by throwing
            // leaves the object unchanged.
            Check((Require<I>(object).get()->*put)(Form::Parse(value, name)), SettingContext(name));
          },
          Form::kType,
          Form::Words()};
}

// Integer, Real and Boolean tie a form to the COM type it belongs to. As LONG and VARIANT_BOOL are
// different C++ types, a truth value getter passed to Integer is a compile error and does not end
// up shown as a number.
template <class I, class D>
Property Integer(const char* name, HRESULT (D::*get)(LONG*), HRESULT (D::*put)(LONG)) {
  return Scalar<I, IntegerValue>(name, get, put);
}
template <class I, class D>
Property Real(const char* name, HRESULT (D::*get)(DOUBLE*), HRESULT (D::*put)(DOUBLE)) {
  return Scalar<I, RealValue>(name, get, put);
}
template <class I, class D>
Property Boolean(const char* name, HRESULT (D::*get)(VARIANT_BOOL*), HRESULT (D::*put)(VARIANT_BOOL)) {
  return Scalar<I, BooleanValue>(name, get, put);
}

// A reference to an object of the store, shown by name and set by naming an object of the
// store's collection of that kind (collectionName); an empty value clears it.
template <class I, class D, class T>
Property Reference(const char* name, HRESULT (D::*get)(T**), HRESULT (D::*putref)(T*),
                   const char* collectionName) {
  // A read has three outcomes: null when the getter fails, null when nothing is referenced, and
  // otherwise the target's segment.
  return {name,
          [get](IUnknown* object) -> Json {
            ComPtr<T> target;
            if (FAILED((Require<I>(object).get()->*get)(target.put()))) return ReadFailed();
            if (!target) return Json(nullptr);
            // Shows the segment and not the bare name, so that the text can be given back to the
            // write below. For a published API it is the full key, such as Dmm.4.1.COM, which
            // still finds one entry when several share the name.
            return SegmentOf(target.get());
          },
          [=](IUnknown* object, const std::string& value, IZelConfigStore* store) {
            // An empty value skips the lookup, so the target stays null and the setter clears the
            // reference. Any other value must be found in the collection: Find throws for an
            // unknown name before the setter is reached. collectionName has to be one that
            // OpenStoreCollection knows, since its result is used without a test.
            ComPtr<T> target;
            if (!value.empty())
              target = Query<T>(OpenStoreCollection(store, collectionName)->Find(value).get());
            Check((Require<I>(object).get()->*putref)(target.get()), SettingContext(name));
          },
          std::string("name of an entry of ") + collectionName + " (empty: none)",
          {}};
}

// Used for plain sessions and, as the first part of the list, for driver sessions. The properties
// ask for IZelSession, which both kinds of object answer to.
std::vector<Property> SessionProperties() {
  return {Text<IZelSession>("Name", &IZelSession::get_Name, &IZelSession::put_Name),
          Text<IZelSession>("Description", &IZelSession::get_Description, &IZelSession::put_Description),
          Reference<IZelSession>("SoftwareModule", &IZelSession::get_SoftwareModule,
                                 &IZelSession::putref_SoftwareModule, "SoftwareModules"),
          Text<IZelSession>("SoftwareModuleName", &IZelSession::get_SoftwareModuleName),
          Reference<IZelSession>("HardwareAsset", &IZelSession::get_HardwareAsset, &IZelSession::putref_HardwareAsset,
                                 "HardwareAssets")};
}

// Appends the driver options to the session list, so a property added there shows up here as well.
std::vector<Property> DriverSessionProperties() {
  std::vector<Property> properties = SessionProperties();
  using S = IZelDriverSession;
  properties.push_back(Text<S>("DriverSetup", &S::get_DriverSetup, &S::put_DriverSetup));
  properties.push_back(Boolean<S>("Cache", &S::get_Cache, &S::put_Cache));
  properties.push_back(Boolean<S>("InterchangeCheck", &S::get_InterchangeCheck, &S::put_InterchangeCheck));
  properties.push_back(Boolean<S>("QueryInstrStatus", &S::get_QueryInstrStatus, &S::put_QueryInstrStatus));
  properties.push_back(Boolean<S>("RangeCheck", &S::get_RangeCheck, &S::put_RangeCheck));
  properties.push_back(Boolean<S>("RecordCoercions", &S::get_RecordCoercions, &S::put_RecordCoercions));
  properties.push_back(Boolean<S>("Simulate", &S::get_Simulate, &S::put_Simulate));
  return properties;
}

// The store takes these words in any letter case; binding copies only the Required settings.
Property UsageWords(Property property) {
  // Changes only what is told to the user about the values. The read and write closures stay as
  // Text made them, so a word outside this list still goes to the store, which decides on it.
  property.words = {std::string(corvane::kUsageNone), std::string(corvane::kUsageOptional),
                    std::string(corvane::kUsageRequired)};
  property.type = "text, in any letter case";
  return property;
}

// What every kind of setting has, then the kind's own value properties.
std::vector<Property> SettingProperties(std::vector<Property> own) {
  using D = IZelDataComponent;
  // The shared properties come first and the kind's own follow, in the order given. FindProperty
  // takes the first match, so an own property with a shared name would never be found.
  std::vector<Property> properties = {
      Text<D>("Name", &D::get_Name, &D::put_Name),
      Text<D>("Type", &D::get_Type),
      UsageWords(Text<D>("UsedInSession", &D::get_UsedInSession, &D::put_UsedInSession)),
      Text<D>("Description", &D::get_Description, &D::put_Description),
      Boolean<D>("ReadOnly", &D::get_ReadOnly, &D::put_ReadOnly),
      Integer<D>("HelpContextID", &D::get_HelpContextID, &D::put_HelpContextID),
      Text<D>("HelpFilePath", &D::get_HelpFilePath, &D::put_HelpFilePath),
      Text<D>("SoftwareModuleKey", &D::get_SoftwareModuleKey, &D::put_SoftwareModuleKey)};
  for (Property& property : own) properties.push_back(std::move(property));
  return properties;
}

using PropertyWrite = std::function<void(IUnknown*, const std::string&, IZelConfigStore*)>;

// Each kind's own write of its name, before the tool's rules wrap it.
std::map<std::string, PropertyWrite>& StoredNameWrites() {
  // Filled by BuildKinds and read by SetStoredName, with the kind's typeName as key, for example
  // "SoftwareModule". It is empty until the table has been built. Being a function's static, it
  // exists from the first call on.
  static std::map<std::string, PropertyWrite> writes;
  return writes;
}

// Each row gives the command word, the type name, the class to create, the properties, the child
// collections, the name of the child collection that takes such objects, and a description.
// Modules, assets, sessions, driver sessions and logical names leave that collection name blank.
// The type name has to match the one in KindOf's probe list, or objects of the kind will not be
// recognised.
std::vector<Kind> BuildKinds() {
  using A = IZelPublishedAPI;
  using M = IZelSoftwareModule2;
  using H = IZelHardwareAsset;
  using L = IZelLogicalName;
  using PN = IZelPhysicalName;
  using PR = IZelPhysicalRange;
  using VN = IZelVirtualName;
  using VR = IZelVirtualRange;
  std::vector<Kind> kinds;
  // These four properties are the parts of the key that SegmentOf builds, so setting any of them
  // changes the segment the API is found by.
  kinds.push_back({"api", "PublishedAPI", &CLSID_ZelPublishedAPI,
                   {Text<A>("Name", &A::get_Name, &A::put_Name),
                    Integer<A>("MajorVersion", &A::get_MajorVersion, &A::put_MajorVersion),
                    Integer<A>("MinorVersion", &A::get_MinorVersion, &A::put_MinorVersion),
                    Text<A>("Type", &A::get_Type, &A::put_Type)},
                   {},
                   "PublishedAPIs",
                   "an interface a driver implements, known by its name, versions and type"});
  // Properties are asked through IZelSoftwareModule2, and the child getters are declared on
  // IZelSoftwareModule; Child queries for the first and calls through the second.
  kinds.push_back({"module", "SoftwareModule", &CLSID_ZelSoftwareModule,
                   {Text<M>("Name", &M::get_Name, &M::put_Name),
                    Text<M>("Description", &M::get_Description, &M::put_Description),
                    Text<M>("ProgID", &M::get_ProgID, &M::put_ProgID),
                    Text<M>("ModulePath", &M::get_ModulePath, &M::put_ModulePath),
                    Text<M>("ModulePath32", &M::get_ModulePath32, &M::put_ModulePath32),
                    Text<M>("ModulePath64", &M::get_ModulePath64, &M::put_ModulePath64),
                    Text<M>("Prefix", &M::get_Prefix, &M::put_Prefix),
                    Text<M>("AssemblyQualifiedClassName", &M::get_AssemblyQualifiedClassName,
                            &M::put_AssemblyQualifiedClassName),
                    Text<M>("SupportedInstrumentModels", &M::get_SupportedInstrumentModels,
                            &M::put_SupportedInstrumentModels)},
                   {Child<M>("PublishedAPIs", &IZelSoftwareModule::get_PublishedAPIs),
                    Child<M>("DataComponents", &IZelSoftwareModule::get_DataComponents),
                    Child<M>("PhysicalNames", &IZelSoftwareModule::get_PhysicalNames)},
                   "",
                   "a driver: its library paths, ProgID, the APIs it publishes and the settings it declares"});
  kinds.push_back({"asset", "HardwareAsset", &CLSID_ZelHardwareAsset,
                   {Text<H>("Name", &H::get_Name, &H::put_Name),
                    Text<H>("Description", &H::get_Description, &H::put_Description),
                    Text<H>("IOResourceDescriptor", &H::get_IOResourceDescriptor, &H::put_IOResourceDescriptor)},
                   {Child<H>("DataComponents", &H::get_DataComponents)},
                   "",
                   "an instrument: how to reach it (its I/O resource descriptor) and its own settings"});
  // Shares its property list and child getters with the driver session row below; a child
  // collection added to one row does not reach the other.
  kinds.push_back({"session", "Session", &CLSID_ZelSession, SessionProperties(),
                   {Child<IZelSession>("DataComponents", &IZelSession::get_DataComponents),
                    Child<IZelSession>("VirtualNames", &IZelSession::get_VirtualNames)},
                   "",
                   "a software module and a hardware asset used together, with the settings the session gets"});
  kinds.push_back({"driver-session", "DriverSession", &CLSID_ZelDriverSession, DriverSessionProperties(),
                   {Child<IZelSession>("DataComponents", &IZelSession::get_DataComponents),
                    Child<IZelSession>("VirtualNames", &IZelSession::get_VirtualNames)},
                   "",
                   "a session with the driver's own options as well (Cache, RangeCheck, Simulate, ...)"});
  kinds.push_back({"logical-name", "LogicalName", &CLSID_ZelLogicalName,
                   {Text<L>("Name", &L::get_Name, &L::put_Name),
                    Text<L>("Description", &L::get_Description, &L::put_Description),
                    Reference<L>("Session", &L::get_Session, &L::putref_Session, "Sessions")},
                   {},
                   "",
                   "a name such as DMM1 that a program opens, standing for a session"});
  // This row and the next five, down to the structure, are the settings. Each builds on
  // SettingProperties and goes into a DataComponents collection.
  kinds.push_back({"boolean", "Boolean", &CLSID_ZelBoolean,
                   SettingProperties({Boolean<IZelBoolean>("Value", &IZelBoolean::get_Value, &IZelBoolean::put_Value)}),
                   {},
                   "DataComponents",
                   "a setting whose value is true or false"});
  kinds.push_back({"integer", "Integer", &CLSID_ZelInteger,
                   SettingProperties({Integer<IZelInteger>("Value", &IZelInteger::get_Value, &IZelInteger::put_Value),
                                      Text<IZelInteger>("Units", &IZelInteger::get_Units, &IZelInteger::put_Units)}),
                   {},
                   "DataComponents",
                   "a setting whose value is a whole number, with its units"});
  kinds.push_back({"real", "Real", &CLSID_ZelReal,
                   SettingProperties({Real<IZelReal>("Value", &IZelReal::get_Value, &IZelReal::put_Value),
                                      Text<IZelReal>("Units", &IZelReal::get_Units, &IZelReal::put_Units)}),
                   {},
                   "DataComponents",
                   "a setting whose value is a number, with its units"});
  kinds.push_back({"string", "String", &CLSID_ZelString,
                   SettingProperties({Text<IZelString>("Value", &IZelString::get_Value, &IZelString::put_Value)}),
                   {},
                   "DataComponents",
                   "a setting whose value is text"});
  // The PublishedAPI reference is looked up among the store's own PublishedAPIs, so it takes
  // either the full key or a name that a single API carries.
  kinds.push_back(
      {"api-reference", "APIReference", &CLSID_ZelAPIReference,
       SettingProperties({Text<IZelAPIReference>("Value", &IZelAPIReference::get_Value, &IZelAPIReference::put_Value),
                          Reference<IZelAPIReference>("PublishedAPI", &IZelAPIReference::get_PublishedAPI,
                                                      &IZelAPIReference::putref_PublishedAPI, "PublishedAPIs")}),
       {},
       "DataComponents",
                   "a setting that names a published API"});
  // Has no value of its own. Its members sit in a DataComponents collection, the same collection
  // name that structures themselves go into.
  kinds.push_back({"structure", "Structure", &CLSID_ZelStructure, SettingProperties({}),
                   {Child<IZelStructure>("DataComponents", &IZelStructure::get_DataComponents)},
                   "DataComponents",
                   "a setting that groups other settings, its members"});
  // Names PhysicalNames both as a child and as the collection that takes it, so one physical name
  // can hold others.
  kinds.push_back({"physical-name", "PhysicalName", &CLSID_ZelPhysicalName,
                   {Text<PN>("Name", &PN::get_Name, &PN::put_Name), Text<PN>("RCName", &PN::get_RCName, &PN::put_RCName)},
                   {Child<PN>("PhysicalNames", &PN::get_PhysicalNames), Child<PN>("PhysicalRanges", &PN::get_PhysicalRanges)},
                   "PhysicalNames",
                   "a module's name for a part of its instrument (a channel), with ranges of indexes"});
  kinds.push_back({"physical-range", "PhysicalRange", &CLSID_ZelPhysicalRange,
                   {Text<PR>("Name", &PR::get_Name, &PR::put_Name), Integer<PR>("Min", &PR::get_Min, &PR::put_Min),
                    Integer<PR>("Max", &PR::get_Max, &PR::put_Max)},
                   {},
                   "PhysicalRanges",
                   "a range of indexes of a physical name (Min to Max)"});
  kinds.push_back({"virtual-name", "VirtualName", &CLSID_ZelVirtualName,
                   {Text<VN>("Name", &VN::get_Name, &VN::put_Name), Text<VN>("MapTo", &VN::get_MapTo, &VN::put_MapTo)},
                   {Child<VN>("VirtualRanges", &VN::get_VirtualRanges)},
                   "VirtualNames",
                   "a session's own name for a physical name of its module (MapTo)"});
  kinds.push_back({"virtual-range", "VirtualRange", &CLSID_ZelVirtualRange,
                   {Text<VR>("Name", &VR::get_Name, &VR::put_Name), Integer<VR>("Min", &VR::get_Min, &VR::put_Min),
                    Integer<VR>("Max", &VR::get_Max, &VR::put_Max),
                    Integer<VR>("StartingPhysicalIndex", &VR::get_StartingPhysicalIndex,
                                &VR::put_StartingPhysicalIndex)},
                   {},
                   "VirtualRanges",
                   "a range of a virtual name and the physical index it starts at"});
  // Every new name and every rename passes the tool's rules for names before it reaches the store.
  for (Kind& kind : kinds)
    for (Property& property : kind.properties)
      if (property.name == "Name" && property.write) {
        // Saved before the next statement replaces it, so that the map holds the write without the
        // tool's rules.
        StoredNameWrites()[kind.typeName] = property.write;
        // The capture copies the old write before the assignment takes effect. Capturing the
        // property by reference would make the new write call itself, through a reference into a
        // vector that has since been handed on.
        property.write = [write = property.write](IUnknown* object, const std::string& value, IZelConfigStore* store) {
          // Throws for a refused name, so the store's setter is not reached.
          CheckNewName(value);
          write(object, value, store);
        };
      }
  return kinds;
}

// The counterpart of Child for collections the store itself holds. C follows from the getter's
// type.
template <class C>
std::unique_ptr<Collection> OpenOf(IZelConfigStore* store, HRESULT (IZelConfigStore::*get)(C**), std::string name) {
  ComPtr<C> collection;
  // The context is made from the name here, before the next statement moves the name away.
  Check((store->*get)(collection.put()), "reading " + name);
  return Wrap<C>(std::move(name), std::move(collection));
}

// Compares without regard to letter case, so "softwaremodules" matches "SoftwareModules". The size
// test must come first, because std::equal with three iterators reads as many characters from b as
// a has. The casts are needed because tolower is undefined for negative char values.
bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Gives null when no property has the name. The pointer leads into this Kind, so it is good only
// while the Kind lives and its list is unchanged.
const Property* Kind::FindProperty(std::string_view name) const {
  for (const Property& property : properties)
    if (SameWord(property.name, name)) return &property;
  return nullptr;
}

const ChildCollection* Kind::FindChild(std::string_view name) const {
  for (const ChildCollection& child : children)
    if (SameWord(child.name, name)) return &child;
  return nullptr;
}

// A function's static is initialised once, even with several threads calling. As the table is
// const and lasts until the program ends, pointers from FindKind and KindOf can be kept.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = BuildKinds();
  return kinds;
}

// Takes the command word or the type name, so "driver-session" and "DriverSession" find the same
// row. An unknown word gives null.
const Kind* FindKind(std::string_view word) {
  for (const Kind& kind : Kinds())
    if (SameWord(kind.word, word) || SameWord(kind.typeName, word)) return &kind;
  return nullptr;
}

// Tells the kind by asking for interfaces one by one. The object must not be null, and an object
// that answers to no interface in the list gives null.
const Kind* KindOf(IUnknown* object) {
  // Each interface belongs to one class, except that a driver session is also a session.
  static const std::vector<std::pair<IID, std::string_view>> probes = {
      {IID_IZelDriverSession, "DriverSession"}, {IID_IZelSession, "Session"},
      {IID_IZelSoftwareModule, "SoftwareModule"}, {IID_IZelHardwareAsset, "HardwareAsset"},
      {IID_IZelLogicalName, "LogicalName"},     {IID_IZelPublishedAPI, "PublishedAPI"},
      {IID_IZelStructure, "Structure"},         {IID_IZelAPIReference, "APIReference"},
      {IID_IZelBoolean, "Boolean"},             {IID_IZelInteger, "Integer"},
      {IID_IZelReal, "Real"},                   {IID_IZelString, "String"},
      {IID_IZelPhysicalName, "PhysicalName"},   {IID_IZelPhysicalRange, "PhysicalRange"},
      {IID_IZelVirtualName, "VirtualName"},     {IID_IZelVirtualRange, "VirtualRange"}};
  // The first interface that answers decides, so the order counts: with IZelSession ahead of
  // IZelDriverSession, a driver session would be taken for a plain session and lose its options.
  for (const auto& [iid, typeName] : probes) {
    ComPtr<IUnknown> probe;
    if (SUCCEEDED(object->QueryInterface(iid, probe.put_void()))) return FindKind(typeName);
  }
  return nullptr;
}

// Creates the object in process from the row's class id and puts it in no collection; that takes a
// separate Add. A failure reads "cannot create an APIReference" or "cannot create a Session".
ComPtr<IUnknown> CreateObject(const Kind& kind) {
  ComPtr<IUnknown> object;
  Check(CoCreateInstance(*kind.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.put_void()),
        "cannot create " + WithArticle(kind.typeName));
  return object;
}

std::vector<std::string> StoreCollectionNames() {
  std::vector<std::string> names;
  corvane::ForEachStoreCollection(corvane::kToolOrder,
                                  [&](const auto& row) { names.emplace_back(row.toolName); });
  return names;
}

// Gives null for a name that no row carries, so a name typed by a user has to be tested by the
// caller. The lambda is generic because the getters have different collection types, and OpenOf
// turns each into the common base class.
std::unique_ptr<Collection> OpenStoreCollection(IZelConfigStore* store, std::string_view name) {
  std::unique_ptr<Collection> opened;
  corvane::ForEachStoreCollection(corvane::kToolOrder, [&](const auto& row) {
    if (SameWord(name, row.toolName)) opened = OpenOf(store, row.getter, std::string(row.toolName));
  });
  return opened;
}

// Entries that cannot be fetched are left out, so an index here need not match a position: if the
// second of three entries fails, the result has two segments and index 1 is position 3.
std::vector<std::string> EntrySegments(Collection& collection) {
  std::vector<std::string> segments;
  const long count = collection.Count();
  for (long position = 1; position <= count; ++position)
    if (ComPtr<IUnknown> entry = collection.At(position)) segments.push_back(SegmentOf(entry.get()));
  return segments;
}

// Goes by the first letter, not the sound: "an Integer", "a Structure". The empty test comes first
// because front() is undefined on an empty view.
std::string WithArticle(std::string_view noun) {
  const bool vowel = !noun.empty() && std::string_view("AEIOUaeiou").find(noun.front()) != std::string_view::npos;
  return std::string(vowel ? "an " : "a ").append(noun);
}

// Sets the name with the write saved before CheckNewName was wrapped around it, so only the
// store's rules apply. An object of unknown kind, or one whose kind has no saved write, ends in a
// CommandFailure.
void SetStoredName(IUnknown* object, const std::string& name, IZelConfigStore* store) {
  // Has to come before the map is searched: on a first call the map would otherwise still be
  // empty.
  const Kind* kind = KindOf(object);  // builds the kinds, and with them their writes
  const auto write = kind ? StoredNameWrites().find(kind->typeName) : StoredNameWrites().end();
  if (write == StoredNameWrites().end()) throw CommandFailure("the object has no name to set");
  write->second(object, name, store);
}

// Gives an empty string when the kind is unknown, when it has no "Name", or when the read fails
// and yields null. A caller cannot tell these from a name that is really empty. The object must
// not be null, as KindOf calls through it.
std::string NameOf(IUnknown* object) {
  const Kind* kind = KindOf(object);
  const Property* name = kind ? kind->FindProperty("Name") : nullptr;
  if (!name) return {};
  const Json value = name->read(object);
  return value.is_string() ? value.get<std::string>() : std::string();
}

// Gives the text that Find accepts for an entry. For most kinds that is the name; a published API
// needs more, as several may share one.
std::string SegmentOf(IUnknown* object) {
  ComPtr<IZelPublishedAPI> api = Query<IZelPublishedAPI>(object);
  if (!api) return NameOf(object);
  const ApiKey parts = KeyOf(api.get());
  std::string key = parts.name.utf8();
  // Joined with dots: name Dmm, versions 4 and 1 and type COM become Dmm.4.1.COM.
  // PublishedApiCollection::Find compares against this exact text, so the format and the lookup
  // have to change together.
  key.append(1, '.').append(std::to_string(parts.major)).append(1, '.').append(std::to_string(parts.minor));
  return key.append(1, '.').append(parts.type.utf8());
}

}  // namespace corvane_cli
