// The eight name and range classes as objects: creation through the runtime, error-support and
// marshaler answers, getters without a result location, dispatch identifiers, stored-property
// tables and reference counts of whole trees.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "entries/physical_name.h"
#include "entries/physical_range.h"
#include "entries/virtual_name.h"
#include "entries/virtual_range.h"
#include "names_test_support.h"
#include "persistence/xml_serialize.h"

namespace {

using namespace names_test;

// Checks what the eight classes have in common, mostly by looping over tables with one row per
// class or member, so a new member needs a row in the matching table. Objects are created through
// the runtime and reached by their interfaces, by late-bound calls or, for the stored-property
// tables, by the implementation behind the interface. Failure checks take the error record
// straight after the call that caused it. The last test builds whole trees and compares the count
// of live objects before and after.
class NameClassesTest : public NamesTest {};

struct ClassCase {
  const char* name;
  const CLSID* clsid;
  const IID* primary;
  // The interface with the same role in the other family, physical against virtual. It is the one
  // most easily confused with the primary interface, and the object must not answer it.
  const IID* unrelated;
  // True for names and ranges, false for collections; it decides the expected IMarshal answer.
  bool element;
};

// Identifiers are held by address, so a row refers to the same constants that clients pass. A row
// in the wrong family would make both the creation and the refusal check fail.
const ClassCase kClasses[] = {
    {"ZelPhysicalName", &CLSID_ZelPhysicalName, &IID_IZelPhysicalName, &IID_IZelVirtualName, true},
    {"ZelPhysicalRange", &CLSID_ZelPhysicalRange, &IID_IZelPhysicalRange, &IID_IZelVirtualRange,
     true},
    {"ZelVirtualName", &CLSID_ZelVirtualName, &IID_IZelVirtualName, &IID_IZelPhysicalName, true},
    {"ZelVirtualRange", &CLSID_ZelVirtualRange, &IID_IZelVirtualRange, &IID_IZelPhysicalRange,
     true},
    {"ZelPhysicalNameCollection", &CLSID_ZelPhysicalNameCollection, &IID_IZelPhysicalNameCollection,
     &IID_IZelVirtualNameCollection, false},
    {"ZelPhysicalRangeCollection", &CLSID_ZelPhysicalRangeCollection,
     &IID_IZelPhysicalRangeCollection, &IID_IZelVirtualRangeCollection, false},
    {"ZelVirtualNameCollection", &CLSID_ZelVirtualNameCollection, &IID_IZelVirtualNameCollection,
     &IID_IZelPhysicalNameCollection, false},
    {"ZelVirtualRangeCollection", &CLSID_ZelVirtualRangeCollection, &IID_IZelVirtualRangeCollection,
     &IID_IZelPhysicalRangeCollection, false},
};

// Elements are handed between threads and answer IMarshal; collections do not.
TEST_F(NameClassesTest, ClassesAnswerErrorSupportAndMarshalingAsTheirKindRequires) {
  for (const ClassCase& c : kClasses) {
    // Names the class in any failure message, since the assertions in the loop are the same for
    // all rows.
    SCOPED_TRACE(c.name);
    ComPtr<IUnknown> object;
    ASSERT_EQ(
        CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, *c.primary, object.put_void()),
        S_OK);
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, support.put_void()), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(*c.primary), S_OK);
    // IDispatch is refused for error support even though the classes can be created through it, as
    // the dispatch tests below do. Only the class's own interface counts.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(*c.unrelated), S_FALSE);
    ComPtr<IUnknown> unrelated;
    EXPECT_EQ(object->QueryInterface(*c.unrelated, unrelated.put_void()), E_NOINTERFACE);
    ComPtr<IUnknown> marshal;
    // The marshaler is the one answer that depends on the kind of class, hence the flag from the
    // table.
    EXPECT_EQ(object->QueryInterface(IID_IMarshal, marshal.put_void()),
              c.element ? S_OK : E_NOINTERFACE);
  }
}

TEST_F(NameClassesTest, GettersWithoutAResultLocationReportInvalidPointer) {
  auto pn = Create<IZelPhysicalName>(CLSID_ZelPhysicalName);
  auto pr = Create<IZelPhysicalRange>(CLSID_ZelPhysicalRange);
  auto vn = Create<IZelVirtualName>(CLSID_ZelVirtualName);
  auto vr = Create<IZelVirtualRange>(CLSID_ZelVirtualRange);
  auto pnc = Create<IZelPhysicalNameCollection>(CLSID_ZelPhysicalNameCollection);
  auto prc = Create<IZelPhysicalRangeCollection>(CLSID_ZelPhysicalRangeCollection);
  auto vnc = Create<IZelVirtualNameCollection>(CLSID_ZelVirtualNameCollection);
  auto vrc = Create<IZelVirtualRangeCollection>(CLSID_ZelVirtualRangeCollection);
  // The collections are empty, so position 1 does not exist. The expected invalid-pointer error
  // therefore also shows that a missing result location is reported ahead of a failed lookup.
  const Index first = Index::Position(1);
  struct Case {
    const char* className;
    const char* operation;
    std::function<HRESULT()> call;
  };
  // The calls capture the pointers above by reference, so those pointers must outlive the loop.
  // The operation text is the member name exactly as it has to appear in the description.
  const Case cases[] = {
      {"ZelPhysicalName", "get_Name", [&] { return pn->get_Name(nullptr); }},
      {"ZelPhysicalName", "get_PhysicalNames", [&] { return pn->get_PhysicalNames(nullptr); }},
      {"ZelPhysicalName", "get_RCName", [&] { return pn->get_RCName(nullptr); }},
      {"ZelPhysicalName", "get_PhysicalRanges", [&] { return pn->get_PhysicalRanges(nullptr); }},
      {"ZelPhysicalRange", "get_Max", [&] { return pr->get_Max(nullptr); }},
      {"ZelPhysicalRange", "get_Min", [&] { return pr->get_Min(nullptr); }},
      {"ZelPhysicalRange", "get_Name", [&] { return pr->get_Name(nullptr); }},
      {"ZelVirtualName", "get_Name", [&] { return vn->get_Name(nullptr); }},
      {"ZelVirtualName", "get_MapTo", [&] { return vn->get_MapTo(nullptr); }},
      {"ZelVirtualName", "get_VirtualRanges", [&] { return vn->get_VirtualRanges(nullptr); }},
      {"ZelVirtualRange", "get_Min", [&] { return vr->get_Min(nullptr); }},
      {"ZelVirtualRange", "get_Max", [&] { return vr->get_Max(nullptr); }},
      {"ZelVirtualRange", "get_Name", [&] { return vr->get_Name(nullptr); }},
      {"ZelVirtualRange", "get_StartingPhysicalIndex",
       [&] { return vr->get_StartingPhysicalIndex(nullptr); }},
      {"ZelPhysicalNameCollection", "get_Item",
       [&] { return pnc->get_Item(first.get(), nullptr); }},
      {"ZelPhysicalRangeCollection", "get_Item",
       [&] { return prc->get_Item(first.get(), nullptr); }},
      {"ZelVirtualNameCollection", "get_Item", [&] { return vnc->get_Item(first.get(), nullptr); }},
      {"ZelVirtualRangeCollection", "get_Item",
       [&] { return vrc->get_Item(first.get(), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + "." + c.operation);
    EXPECT_EQ(c.call(), E_ZELCONFIG_INVALID_POINTER);
    const auto record = testing_support::TakeErrorRecord();
    // The row's class name gives both the source and the start of the description:
    // "ZelVirtualName" becomes "Corvane.ZelVirtualName.1", followed by ": get_MapTo failed." and
    // the reason.
    const std::string source = std::string("Corvane.") + c.className + ".1";
    EXPECT_EQ(Utf8(record.source), source);
    EXPECT_EQ(Utf8(record.description),
              source + ": " + c.operation + " failed.  Invalid pointer. ");
  }
}

TEST_F(NameClassesTest, StringGettersHandOutCopies) {
  auto name = Create<IZelPhysicalName>(CLSID_ZelPhysicalName);
  ASSERT_EQ(Write(name.get(), &IZelPhysicalName::put_RCName, u"rc"), S_OK);
  Bstr first, second;
  ASSERT_EQ(name->get_RCName(first.put()), S_OK);
  ASSERT_EQ(name->get_RCName(second.put()), S_OK);
  // Both strings are alive at this point, so different addresses prove separate allocations. A
  // getter handing out its own field would let a caller free the object's string.
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first.view(), u"rc");
  // A new object's names are empty strings, not absent ones.
  auto range = Create<IZelVirtualRange>(CLSID_ZelVirtualRange);
  Bstr empty;
  ASSERT_EQ(range->get_Name(empty.put()), S_OK);
  // A null BSTR also counts as length zero, so the length check alone could not tell an empty
  // string from an absent one.
  EXPECT_FALSE(empty.is_null());
  EXPECT_EQ(empty.length(), 0u);
}

struct DispatchCase {
  const CLSID* clsid;
  const char16_t* member;
  DISPID id;
};

// Late-bound clients may store these numbers, so they are part of the interface and cannot be
// renumbered to look regular. Max and Min swap places between the two range classes, and Remove is
// 3, 2, 3 and 5 in the four collections. Identifier 0 marks the default member: Name on the two
// name classes and Item on the collections.
const DispatchCase kDispatchIds[] = {
    {&CLSID_ZelPhysicalName, u"Name", 0},
    {&CLSID_ZelPhysicalName, u"PhysicalNames", 1},
    {&CLSID_ZelPhysicalName, u"RCName", 2},
    {&CLSID_ZelPhysicalName, u"PhysicalRanges", 3},
    {&CLSID_ZelPhysicalRange, u"Max", 1},
    {&CLSID_ZelPhysicalRange, u"Min", 2},
    {&CLSID_ZelPhysicalRange, u"Name", 3},
    {&CLSID_ZelVirtualName, u"Name", 0},
    {&CLSID_ZelVirtualName, u"MapTo", 1},
    {&CLSID_ZelVirtualName, u"VirtualRanges", 2},
    {&CLSID_ZelVirtualRange, u"Min", 1},
    {&CLSID_ZelVirtualRange, u"Max", 2},
    {&CLSID_ZelVirtualRange, u"Name", 3},
    {&CLSID_ZelVirtualRange, u"StartingPhysicalIndex", 4},
    {&CLSID_ZelPhysicalNameCollection, u"Add", 1},
    {&CLSID_ZelPhysicalNameCollection, u"Count", 2},
    {&CLSID_ZelPhysicalNameCollection, u"Item", 0},
    {&CLSID_ZelPhysicalNameCollection, u"_NewEnum", DISPID_NEWENUM},
    {&CLSID_ZelPhysicalNameCollection, u"Remove", 3},
    {&CLSID_ZelPhysicalRangeCollection, u"Add", 1},
    {&CLSID_ZelPhysicalRangeCollection, u"Remove", 2},
    {&CLSID_ZelPhysicalRangeCollection, u"Count", 3},
    {&CLSID_ZelPhysicalRangeCollection, u"Item", 0},
    {&CLSID_ZelPhysicalRangeCollection, u"_NewEnum", DISPID_NEWENUM},
    {&CLSID_ZelVirtualNameCollection, u"Add", 1},
    {&CLSID_ZelVirtualNameCollection, u"Count", 2},
    {&CLSID_ZelVirtualNameCollection, u"Item", 0},
    {&CLSID_ZelVirtualNameCollection, u"_NewEnum", DISPID_NEWENUM},
    {&CLSID_ZelVirtualNameCollection, u"Remove", 3},
    {&CLSID_ZelVirtualRangeCollection, u"Add", 1},
    {&CLSID_ZelVirtualRangeCollection, u"Count", 2},
    {&CLSID_ZelVirtualRangeCollection, u"Item", 0},
    {&CLSID_ZelVirtualRangeCollection, u"Remove", 5},
    {&CLSID_ZelVirtualRangeCollection, u"_NewEnum", DISPID_NEWENUM},
};

TEST_F(NameClassesTest, MembersHaveTheirDispatchIdentifiers) {
  for (const DispatchCase& c : kDispatchIds) {
    SCOPED_TRACE(Utf8(c.member));
    ComPtr<IDispatch> object;
    ASSERT_EQ(
        CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void()),
        S_OK);
    // GetIDsOfNames takes pointers to non-const text, although it only reads the name; the cast is
    // there for the signature.
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.member)};
    // The starting value, -1, occurs nowhere in the table, so a lookup that leaves the result
    // untouched cannot pass by chance.
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, c.id);
  }
}

// Late-bound Remove lands on the right member although the two range collections number it
// differently; the other collection's number for it removes nothing.
TEST_F(NameClassesTest, LateBoundRemoveUsesEachRangeCollectionsOwnNumber) {
  struct Case {
    const CLSID* rangeClass;
    const CLSID* collectionClass;
    DISPID remove;
    DISPID count;
    DISPID otherRemove;
  };
  // On the physical collection 5 belongs to no listed member. On the virtual one 2 is Count, a
  // property, so calling it as a method must fail as well.
  const Case cases[] = {{&CLSID_ZelPhysicalRange, &CLSID_ZelPhysicalRangeCollection, 2, 3, 5},
                        {&CLSID_ZelVirtualRange, &CLSID_ZelVirtualRangeCollection, 5, 2, 2}};
  for (const Case& c : cases) {
    ComPtr<IDispatch> collection;
    ASSERT_EQ(CoCreateInstance(*c.collectionClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               collection.put_void()),
              S_OK);
    // Reads Count by late binding with the collection's own number, 3 or 2, so the whole test
    // stays on the dispatch path.
    auto count = [&] {
      VARIANT result;
      VariantInit(&result);
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      EXPECT_EQ(collection->Invoke(c.count, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                                   nullptr, nullptr),
                S_OK);
      // The type is checked because lVal is meaningful only when the variant holds a 32-bit
      // integer.
      EXPECT_EQ(result.vt, VT_I4);
      return result.lVal;
    };
    ComPtr<IDispatch> range;
    ASSERT_EQ(CoCreateInstance(*c.rangeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               range.put_void()),
              S_OK);
    Index name = Index::Key(u"R");
    // A plain struct copy that shares the string with the key object above. It must not be
    // cleared, and the key object has to live until the last Invoke.
    VARIANT nameArg = name.get();  // borrowed for the calls below
    // Automation requires the new value of a property put to be a named argument with this
    // identifier, which is why the parameters below count one argument and one named argument.
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS put{&nameArg, &putId, 1, 1};
    // Name is number 3 in both range classes, so one literal serves both rows. The range needs its
    // name now, because Remove later looks it up by "R".
    ASSERT_EQ(range->Invoke(3, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
              S_OK);
    VARIANT rangeArg;
    VariantInit(&rangeArg);
    rangeArg.vt = VT_DISPATCH;
    // Assigned without AddRef, so the variant only borrows the range and must not be cleared; the
    // ComPtr stays the owner.
    rangeArg.pdispVal = range.get();
    DISPPARAMS add{&rangeArg, nullptr, 1, 0};
    // Add is number 1 in both range collections.
    ASSERT_EQ(collection->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &add, nullptr, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(count(), 1);

    DISPPARAMS remove{&nameArg, nullptr, 1, 0};
    // The exact error is left open because the two rows fail for different reasons. What matters
    // is that the call does not succeed and that the count below is still 1.
    EXPECT_NE(collection->Invoke(c.otherRemove, GUID_NULL, 0, DISPATCH_METHOD, &remove, nullptr,
                                 nullptr, nullptr),
              S_OK);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(collection->Invoke(c.remove, GUID_NULL, 0, DISPATCH_METHOD, &remove, nullptr, nullptr,
                                 nullptr),
              S_OK);
    // Together with the unchanged count above, this shows that the element went away through the
    // collection's own number and nothing else.
    EXPECT_EQ(count(), 0);
  }
}

// The reader fills objects through these tables, so each entry must reach the field that the
// matching getter reads.
TEST_F(NameClassesTest, StoredPropertiesReachTheFieldsTheGettersRead) {
  struct Property {
    const char16_t* element;
    corvane::StoredType type;
    std::function<std::u16string()> read;  // the getter's value as text
  };
  // Widens the digits one by one, which is correct because decimal digits and the minus sign are
  // ASCII and keep their values in UTF-16.
  auto number = [](LONG value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
  };
  auto pn = Create<IZelPhysicalName>(CLSID_ZelPhysicalName);
  auto pr = Create<IZelPhysicalRange>(CLSID_ZelPhysicalRange);
  auto vn = Create<IZelVirtualName>(CLSID_ZelVirtualName);
  auto vr = Create<IZelVirtualRange>(CLSID_ZelVirtualRange);
  // Takes the object and a pointer to one of its getters, so a single helper reads the integers of
  // both range classes.
  auto numberOf = [&](auto* object, auto getter) {
    LONG value = 0;
    EXPECT_EQ((object->*getter)(&value), S_OK);
    return number(value);
  };
  struct ClassProperties {
    const char* name;
    // A borrowed pointer; the ComPtr variables above keep the object alive while the table is in
    // use.
    IUnknown* object;
    std::vector<Property> properties;
  };
  using corvane::StoredType;
  // Rows must follow the order in which each class declares its properties, since the two lists
  // are compared index by index. A property added to a class needs an entry at the same place
  // here.
  const ClassProperties classes[] = {
      {"ZelPhysicalName",
       pn.get(),
       {{u"Name", StoredType::String, [&] { return Read(pn.get(), &IZelPhysicalName::get_Name); }},
        {u"RCName", StoredType::String,
         [&] { return Read(pn.get(), &IZelPhysicalName::get_RCName); }}}},
      {"ZelPhysicalRange",
       pr.get(),
       {{u"Name", StoredType::String, [&] { return Read(pr.get(), &IZelPhysicalRange::get_Name); }},
        {u"Max", StoredType::Integer,
         [&] { return numberOf(pr.get(), &IZelPhysicalRange::get_Max); }},
        {u"Min", StoredType::Integer,
         [&] { return numberOf(pr.get(), &IZelPhysicalRange::get_Min); }}}},
      {"ZelVirtualName",
       vn.get(),
       {{u"Name", StoredType::String, [&] { return Read(vn.get(), &IZelVirtualName::get_Name); }},
        {u"MapTo", StoredType::String,
         [&] { return Read(vn.get(), &IZelVirtualName::get_MapTo); }}}},
      {"ZelVirtualRange",
       vr.get(),
       {{u"Name", StoredType::String, [&] { return Read(vr.get(), &IZelVirtualRange::get_Name); }},
        {u"Max", StoredType::Integer,
         [&] { return numberOf(vr.get(), &IZelVirtualRange::get_Max); }},
        {u"Min", StoredType::Integer,
         [&] { return numberOf(vr.get(), &IZelVirtualRange::get_Min); }},
        {u"StartingPhysicalIndex", StoredType::Integer,
         [&] { return numberOf(vr.get(), &IZelVirtualRange::get_StartingPhysicalIndex); }}}},
  };
  for (const ClassProperties& c : classes) {
    SCOPED_TRACE(c.name);
    // Goes from the interface pointer to the implementation's serialization part, which the public
    // interfaces do not expose.
    auto* serialize = cvplat::FacetOf<corvane::XMLSerialize>(c.object);
    ASSERT_NE(serialize, nullptr);
    const auto declared = serialize->DeclareProperties();
    // Fatal on mismatch, because the loop below uses one index for both lists and would otherwise
    // run past the shorter one.
    ASSERT_EQ(declared.size(), c.properties.size());
    for (std::size_t i = 0; i < declared.size(); ++i) {
      const Property& expected = c.properties[i];
      SCOPED_TRACE(Utf8(expected.element));
      EXPECT_EQ(declared[i].element, expected.element);
      // Also fatal: the type decides which cast is applied to the untyped field address, and a
      // wrong one would write a string over an integer or the reverse.
      ASSERT_EQ(declared[i].type, expected.type);
      // Yields the address of the field inside this very object, so writing through it bypasses
      // the setter and its checks, and the getter must then show the value.
      void* field = declared[i].field(serialize);
      // Distinct per entry, so swapped fields are noticed. For the physical range, Name becomes
      // "v100", Max 101 and Min 102; if Max and Min pointed at each other's fields, the getter for
      // Max would not return 101.
      const LONG marker = 100 + static_cast<LONG>(i);
      if (expected.type == StoredType::String) {
        *static_cast<Bstr*>(field) = Bstr(u"v" + number(marker));
        EXPECT_EQ(expected.read(), u"v" + number(marker));
      } else {
        *static_cast<LONG*>(field) = marker;
        EXPECT_EQ(expected.read(), number(marker));
      }
    }
  }
}

// A tree of names, nested names, ranges and collections holds no reference cycle: releasing it
// gives back every object it made, also after its collections were read and enumerated.
TEST_F(NameClassesTest, ReleasingTreesFreesEveryObject) {
  // Taken as a baseline instead of assuming zero, so objects that are already alive elsewhere do
  // not disturb the result.
  const long before = cvplat::LiveObjectCount();
  {
    auto top = Create<IZelPhysicalNameCollection>(CLSID_ZelPhysicalNameCollection);
    ComPtr<IZelPhysicalName> parent;
    // Builds a chain and not three siblings: A goes into the top collection, B into A's nested
    // names and D into B's, so releasing the top has to pass through every level.
    for (const char16_t* name : {u"A", u"B", u"D"}) {
      auto element = Create<IZelPhysicalName>(CLSID_ZelPhysicalName);
      ASSERT_EQ(Write(element.get(), &IZelPhysicalName::put_Name, name), S_OK);
      ASSERT_EQ(Write(element.get(), &IZelPhysicalName::put_RCName, u"rc"), S_OK);
      for (const char16_t* rangeName : {u"R1", u"R2"}) {
        auto range = Create<IZelPhysicalRange>(CLSID_ZelPhysicalRange);
        ASSERT_EQ(Write(range.get(), &IZelPhysicalRange::put_Name, rangeName), S_OK);
        // The collection is read anew for each range, so R2 is added through a second read of the
        // property and must join R1.
        ComPtr<IZelPhysicalRangeCollection> ranges;
        ASSERT_EQ(element->get_PhysicalRanges(ranges.put()), S_OK);
        ASSERT_EQ(ranges->Add(range.get()), S_OK);
      }
      // Starts as the top collection and is replaced by the parent's nested one from the second
      // element on.
      ComPtr<IZelPhysicalNameCollection> into = top;
      if (parent) {
        ASSERT_EQ(parent->get_PhysicalNames(into.put()), S_OK);
      }
      ASSERT_EQ(into->Add(element.get()), S_OK);
      // The enumerator is never stepped; it exists to show that creating and dropping one leaves
      // no reference behind.
      ComPtr<IUnknown> enumerator;
      ASSERT_EQ(into->get__NewEnum(enumerator.put()), S_OK);
      // Makes this element the container for the next one. The extra reference ends with the
      // block, before the final count.
      parent = element;
    }
    auto virtualNames = Create<IZelVirtualNameCollection>(CLSID_ZelVirtualNameCollection);
    for (const char16_t* name : {u"V1", u"V2"}) {
      auto element = Create<IZelVirtualName>(CLSID_ZelVirtualName);
      ASSERT_EQ(Write(element.get(), &IZelVirtualName::put_Name, name), S_OK);
      ASSERT_EQ(Write(element.get(), &IZelVirtualName::put_MapTo, u"A"), S_OK);
      auto range = Create<IZelVirtualRange>(CLSID_ZelVirtualRange);
      ASSERT_EQ(Write(range.get(), &IZelVirtualRange::put_Name, u"R"), S_OK);
      ComPtr<IZelVirtualRangeCollection> ranges;
      ASSERT_EQ(element->get_VirtualRanges(ranges.put()), S_OK);
      ASSERT_EQ(ranges->Add(range.get()), S_OK);
      ASSERT_EQ(virtualNames->Add(element.get()), S_OK);
    }
    // Proves that the counter really sees these objects; if it never moved, the equality after the
    // block would hold without meaning anything.
    EXPECT_GT(cvplat::LiveObjectCount(), before);
  }
  // The block has ended and with it every pointer held by the test, so anything still counted
  // above the baseline is kept alive by the tree itself.
  EXPECT_EQ(cvplat::LiveObjectCount(), before);
}

}  // namespace
