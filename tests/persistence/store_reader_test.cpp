// Deserialize: a written store reads back equal, values exactly; the failures with their status
// and description; references by kind and order; duplicate sessions; and the freedoms of the
// reader (elements looked through, attributes as properties, comments, BOM, CRLF).
#include <cmath>
#include <cstring>
#include <limits>
#include <regex>

#include "persistence/store_file_support.h"

namespace persistence_testing {
namespace {

// A compact document the shipped schema accepts; the parts stand where the format puts them.
struct Parts {
  // Each section defaults to an empty string, so a test names just the sections it fills, as in
  // Document({.assets = Asset(1, "Box")}). Designated initializers must follow the order of
  // declaration, so a test that fills both assets and sessions lists assets first, and reordering
  // these members breaks the callers.
  std::string apis{}, modules{}, assets{}, driverSessions{}, sessions{}, logicalNames{};
  // The head is part of every document unless a test replaces it; the Vendor value "Lab" is
  // checked again after a successful read.
  std::string head = "<Name>Bench</Name><Description>Read</Description><Vendor>Lab</Vendor>";
};

// All six containers are written even when their parts are empty, so Document({}) is a complete
// store without objects. Their order puts definitions before uses: modules refer to published
// APIs, sessions to assets and modules, logical names to sessions, and the reader resolves an
// idref only against ids it has already met. The parts are pasted in as markup without escaping.
std::string Document(const Parts& p, const std::string& root = "ZelConfigStore") {
  return "<" + root + " xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">" + p.head + "<PublishedAPIs>" + p.apis +
         "</PublishedAPIs><SoftwareModules>" + p.modules + "</SoftwareModules><HardwareAssets>" + p.assets +
         "</HardwareAssets><DriverSessions>" + p.driverSessions + "</DriverSessions><Sessions>" + p.sessions +
         "</Sessions><LogicalNames>" + p.logicalNames + "</LogicalNames></" + root + ">";
}

std::string Api(int id, const char* name) {
  return "<ZelPublishedAPI id=\"p" + std::to_string(id) + "\"><Name>" + name +
         "</Name><MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion><Type>C</Type></ZelPublishedAPI>";
}
std::string Asset(int id, const char* name) {
  return "<ZelHardwareAsset id=\"p" + std::to_string(id) + "\"><Name>" + name + "</Name></ZelHardwareAsset>";
}
// A session element (ZelSession or ZelDriverSession) with the given inner children after Name.
std::string SessionElement(const char* element, int id, const char* name, const std::string& inner = "") {
  // The element name goes into both the opening and the closing tag. The explicit std::string
  // makes the first + a string concatenation; two plain character pointers cannot be added.
  return std::string("<") + element + " id=\"p" + std::to_string(id) + "\"><Name>" + name + "</Name>" + inner +
         "</" + element + ">";
}
// The inner text usually holds one session reference: LogicalName(1, "L1", "<ZelSession
// idref=\"p9\"/>") gives a logical name whose session is whatever p9 was defined as earlier in the
// document. Left empty, the logical name has no session.
std::string LogicalName(int id, const char* name, const std::string& inner = "") {
  return "<ZelLogicalName id=\"p" + std::to_string(id) + "\"><Name>" + name + "</Name>" + inner +
         "</ZelLogicalName>";
}

// The argument is the complete description of the lower layer, with its own source prefix and its
// closing blank. Wrapping adds one more blank, so a message that ends in "p9. " is expected to end
// in two blanks.
std::string LoadFailure(const std::string& inner) { return Wrapped(u"Deserialize", inner); }

// Keeps the inherited registry setup, so these tests read against the shipped schema and their
// documents have to satisfy it before the reader's own rules come into play.
class StoreReaderTest : public StoreFileTest {};

// For documents the shipped schema would refuse: with a schema that accepts any content, what a
// test sees is the behaviour of the reader and of the collections, not of the validation.
class PermissiveReaderTest : public StoreFileTest {
 protected:
  // Runs from SetUp before the store fixture is set up. Passing null to UseDataFolder matters: it
  // registers the folder but copies nothing, whereas a path would overwrite the schema just
  // written.
  void ConfigureRegistry() override {
    WriteSchema(kPermissiveSchema);
    UseDataFolder(nullptr);
  }
};

// ----- Round trip -----

TEST_F(StoreReaderTest, VariedStoreReadsBackEqualWithReferencesToTheGlobalObjects) {
  // Builds a store with one object of nearly every kind, writes it, reads it into a second store
  // and writes that one again. Comparing the two files checks all values at once; the checks after
  // that cover what the text cannot show, namely object identity and recorded referrers.
  const StoreHandle main = Main();
  ASSERT_EQ(store_->put_Description(Bstr(u"Bench store").get()), S_OK);
  auto dmm = ApiIn(main, u"Dmm");
  // This API is referred to twice, by the module's list of implemented APIs and by the API
  // reference among its settings. After the read both must lead to the one object in the global
  // collection.
  auto scope = ApiIn(main, u"Scope");
  auto module = ModuleIn(main, u"Mod");
  ASSERT_EQ(module->put_ModulePath32(Bstr(u"/opt/mod32.so").get()), S_OK);
  ASSERT_EQ(module->put_ModulePath64(Bstr(u"/opt/mod64.so").get()), S_OK);
  ASSERT_EQ(module->put_ProgID(Bstr(u"Mod.Driver").get()), S_OK);
  ComPtr<IZelPublishedAPICollection> implemented;
  ASSERT_EQ(module->get_PublishedAPIs(implemented.put()), S_OK);
  ASSERT_EQ(implemented->Add(dmm.get()), S_OK);
  ASSERT_EQ(implemented->Add(scope.get()), S_OK);
  ComPtr<IZelDataComponentCollection> settings;
  ASSERT_EQ(module->get_DataComponents(settings.put()), S_OK);
  // A structure two deep, and one of each other kind.
  auto outer = Create<IZelStructure>(CLSID_ZelStructure);
  ASSERT_EQ(outer->put_Name(Bstr(u"Limits").get()), S_OK);
  ComPtr<IZelDataComponentCollection> outerMembers;
  ASSERT_EQ(outer->get_DataComponents(outerMembers.put()), S_OK);
  auto inner = Create<IZelStructure>(CLSID_ZelStructure);
  ASSERT_EQ(inner->put_Name(Bstr(u"Inner").get()), S_OK);
  ComPtr<IZelDataComponentCollection> innerMembers;
  ASSERT_EQ(inner->get_DataComponents(innerMembers.put()), S_OK);
  auto gain = Create<IZelReal>(CLSID_ZelReal);
  ASSERT_EQ(gain->put_Name(Bstr(u"Gain").get()), S_OK);
  ASSERT_EQ(gain->put_Value(0.1), S_OK);
  ASSERT_EQ(gain->put_Units(Bstr(u"dB").get()), S_OK);
  // Structures are filled from the inside out, because adding an empty structure to a collection
  // is refused: gain goes into inner before inner goes into outer, and outer has its members
  // before it joins the module's settings.
  ASSERT_EQ(innerMembers->Add(gain.get()), S_OK);
  ASSERT_EQ(outerMembers->Add(inner.get()), S_OK);
  auto count = Create<IZelInteger>(CLSID_ZelInteger);
  ASSERT_EQ(count->put_Name(Bstr(u"Count").get()), S_OK);
  // The smallest 32-bit value. It is spelled as a difference because 2147483648 does not fit an
  // int, so the negated literal would have a wider type.
  ASSERT_EQ(count->put_Value(-2147483647 - 1), S_OK);
  ASSERT_EQ(outerMembers->Add(count.get()), S_OK);
  ASSERT_EQ(settings->Add(outer.get()), S_OK) << Description();
  auto fast = Create<IZelBoolean>(CLSID_ZelBoolean);
  ASSERT_EQ(fast->put_Name(Bstr(u"Fast").get()), S_OK);
  ASSERT_EQ(fast->put_Value(VARIANT_TRUE), S_OK);
  ASSERT_EQ(fast->put_ReadOnly(VARIANT_TRUE), S_OK);
  ASSERT_EQ(settings->Add(fast.get()), S_OK);
  auto reference = Create<IZelAPIReference>(CLSID_ZelAPIReference);
  ASSERT_EQ(reference->put_Name(Bstr(u"Api").get()), S_OK);
  ASSERT_EQ(reference->putref_PublishedAPI(scope.get()), S_OK);
  ASSERT_EQ(settings->Add(reference.get()), S_OK) << Description();
  // Physical names two deep with ranges.
  ComPtr<IZelPhysicalNameCollection> physical;
  ASSERT_EQ(module->get_PhysicalNames(physical.put()), S_OK);
  auto channel = Create<IZelPhysicalName>(CLSID_ZelPhysicalName);
  ASSERT_EQ(channel->put_Name(Bstr(u"CH").get()), S_OK);
  ASSERT_EQ(channel->put_RCName(Bstr(u"ch").get()), S_OK);
  // Unlike a structure, a physical name may join its collection while still empty; its nested name
  // and its range are added afterwards through the channel's own collections.
  ASSERT_EQ(physical->Add(channel.get()), S_OK) << Description();
  ComPtr<IZelPhysicalNameCollection> nested;
  ASSERT_EQ(channel->get_PhysicalNames(nested.put()), S_OK);
  auto pin = Create<IZelPhysicalName>(CLSID_ZelPhysicalName);
  ASSERT_EQ(pin->put_Name(Bstr(u"A").get()), S_OK);
  ASSERT_EQ(pin->put_RCName(Bstr(u"a").get()), S_OK);
  ASSERT_EQ(nested->Add(pin.get()), S_OK) << Description();
  ComPtr<IZelPhysicalRangeCollection> ranges;
  ASSERT_EQ(channel->get_PhysicalRanges(ranges.put()), S_OK);
  auto range = Create<IZelPhysicalRange>(CLSID_ZelPhysicalRange);
  ASSERT_EQ(range->put_Name(Bstr(u"All").get()), S_OK);
  ASSERT_EQ(range->put_Min(1), S_OK);
  ASSERT_EQ(range->put_Max(8), S_OK);
  ASSERT_EQ(ranges->Add(range.get()), S_OK) << Description();
  // An asset with a setting; a driver session on it and the module, with a virtual name; a plain
  // session without references; logical names for both and for nothing.
  auto box = AssetIn(main, u"Box");
  ASSERT_EQ(box->put_IOResourceDescriptor(Bstr(u"TCPIP0::box::INSTR").get()), S_OK);
  auto driver = DriverSessionIn(main, u"DS1");
  ASSERT_EQ(driver->putref_HardwareAsset(box.get()), S_OK);
  ASSERT_EQ(driver->putref_SoftwareModule(module.get()), S_OK) << Description();
  ASSERT_EQ(driver->put_Simulate(VARIANT_TRUE), S_OK);
  ASSERT_EQ(driver->put_DriverSetup(Bstr(u"Model=M1").get()), S_OK);
  ComPtr<IZelVirtualNameCollection> virtualNames;
  ASSERT_EQ(driver->get_VirtualNames(virtualNames.put()), S_OK);
  auto lo = Create<IZelVirtualName>(CLSID_ZelVirtualName);
  ASSERT_EQ(lo->put_Name(Bstr(u"Lo").get()), S_OK);
  // Maps to "CH", the physical name given to the module above, which is also the module this
  // driver session refers to.
  ASSERT_EQ(lo->put_MapTo(Bstr(u"CH").get()), S_OK);
  ASSERT_EQ(virtualNames->Add(lo.get()), S_OK) << Description();
  auto plain = SessionIn(main, u"S1");
  // The three logical names cover the three cases of a session reference: a plain session, a
  // driver session and none at all.
  ASSERT_EQ(main.LogicalNames()->Add(NewLogicalName(u"L1", plain.get()).get()), S_OK);
  ASSERT_EQ(main.LogicalNames()->Add(NewLogicalName(u"L2", driver.get()).get()), S_OK);
  ASSERT_EQ(main.LogicalNames()->Add(NewLogicalName(u"L3", nullptr).get()), S_OK);

  const fs::path first = Work() / "first.xml";
  ASSERT_EQ(Serialize(first), S_OK) << Description();
  auto other = OtherStore();
  ASSERT_EQ(DeserializeFrom(other.get(), first), S_OK) << Description();

  // Written again (now validated against the schema the read attached), the file is the same but
  // for the location it was read from.
  const fs::path second = Work() / "second.xml";
  ASSERT_EQ(SerializeTo(other.get(), second), S_OK) << Description();
  // The first store was never read from a file, so it wrote an empty location, while the second
  // store writes the path it was read from. Putting that path into the first text makes the two
  // comparable byte for byte, which also requires both writes to hand out the same ids in the same
  // order.
  std::string expected = ReadAll(first);
  const std::string emptyLocation = "<ActualLocation/>";
  // Must stop the test here when the element is absent: replace at npos would throw instead of
  // reporting a failure.
  ASSERT_NE(expected.find(emptyLocation), std::string::npos);
  // The path goes in unescaped, which matches the written file as long as the work folder's path
  // holds no character that XML escapes, such as '&'.
  expected.replace(expected.find(emptyLocation), emptyLocation.size(),
                   "<ActualLocation>" + first.string() + "</ActualLocation>");
  EXPECT_EQ(ReadAll(second), expected);

  Bstr location;
  ASSERT_EQ(other.get()->get_ActualLocation(location.put()), S_OK);
  EXPECT_EQ(location.utf8(), first.string());

  // References are the objects of the reading store's global collections, and referrers are
  // recorded: an asset in use cannot leave the store.
  auto readDriver = Lookup<IZelDriverSession>(other.DriverSessions().get(), u"DS1");
  auto readBox = Lookup<IZelHardwareAsset>(other.Assets().get(), u"Box");
  auto readModule = Lookup<IZelSoftwareModule>(other.Modules().get(), u"Mod");
  // All three are dereferenced below, so a failed lookup has to end the test here.
  ASSERT_TRUE(readDriver && readBox && readModule);
  // Compares identity, not names. A reader that created a second "Box" for the session would still
  // produce the same names but would fail here.
  EXPECT_TRUE(SameObject(AssetOf(readDriver.get()).get(), readBox.get()));
  EXPECT_TRUE(SameObject(ModuleOf(readDriver.get()).get(), readModule.get()));
  auto readL2 = Lookup<IZelLogicalName>(other.LogicalNames().get(), u"L2");
  ASSERT_TRUE(readL2);
  EXPECT_TRUE(SameObject(SessionOf(readL2.get()).get(), readDriver.get()));
  EXPECT_EQ(other.Assets()->Remove(Index(u"Box")), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
  Description();
  ComPtr<IZelPublishedAPICollection> readImplemented;
  ASSERT_EQ(readModule->get_PublishedAPIs(readImplemented.put()), S_OK);
  ComPtr<IZelPublishedAPI> readScope;
  // Published APIs are looked up by name, version and type together, so 1, 0 and "COM" have to
  // agree with what ApiIn gives the APIs it creates.
  ASSERT_EQ(readImplemented->get_Item(Index(u"Scope"), 1, 0, Bstr(u"COM").get(), readScope.put()), S_OK)
      << Description();
  ComPtr<IZelPublishedAPI> globalScope;
  ASSERT_EQ(other.Apis()->get_Item(Index(u"Scope"), 1, 0, Bstr(u"COM").get(), globalScope.put()), S_OK);
  EXPECT_TRUE(SameObject(readScope.get(), globalScope.get()));
  ComPtr<IZelDataComponentCollection> readSettings;
  ASSERT_EQ(readModule->get_DataComponents(readSettings.put()), S_OK);
  ComPtr<IZelDataComponent> readReference;
  ASSERT_EQ(readSettings->get_Item(Index(u"Api"), readReference.put()), S_OK);
  ComPtr<IZelPublishedAPI> referenced;
  ASSERT_EQ(readReference.As<IZelAPIReference>()->get_PublishedAPI(referenced.put()), S_OK);
  EXPECT_TRUE(SameObject(referenced.get(), globalScope.get()));
  // true is read as the model's true.
  ComPtr<IZelDataComponent> readFast;
  ASSERT_EQ(readSettings->get_Item(Index(u"Fast"), readFast.put()), S_OK);
  // Starts as false so that a getter that leaves it alone cannot pass. VARIANT_TRUE is -1, so a
  // reader that stored a plain 1 would fail the comparison below.
  VARIANT_BOOL flag = 0;
  ASSERT_EQ(readFast.As<IZelBoolean>()->get_Value(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);

  // Read once only; that is checked before the name.
  EXPECT_EQ(DeserializeFrom(other.get(), first), E_ZELCONFIG_ALREADY_DESERIALIZED);
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", u"A previous deserialize has already succeeded."));
  // The null name would otherwise give an invalid argument, so the same status as above shows
  // which check comes first.
  EXPECT_EQ(other.get()->Deserialize(nullptr), E_ZELCONFIG_ALREADY_DESERIALIZED);
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", u"A previous deserialize has already succeeded."));
  // The collection of sessions counts driver sessions too: DS1 and S1 make two. The refused reads
  // before this have left the content in place.
  EXPECT_EQ(CountOf(other.Sessions().get()), 2);
}

TEST_F(StoreReaderTest, TextsAndRealsReadBackExactly) {
  // Each text is one that an XML round trip can easily change. Blanks alone may be dropped as
  // formatting; a bare carriage return is turned into a line feed by any parser unless it is
  // written as a character reference; "]]>" may not stand literally in character data; and the
  // last text needs surrogate pairs in UTF-16 and four bytes per character in UTF-8.
  const std::u16string texts[] = {
      u"",
      u"  leading and trailing  ",
      u"   ",
      u"tab\there",
      u"line\nfeed",
      u"carriage\rreturn",
      u"crlf\r\n",
      u"<tag> & </tag>",
      u"]]> \"quoted\" 'apostrophe'",
      u"clef \U0001D11E and emoji \U0001F600",
  };
  // Values that lose something when too few digits are written or special cases are missed: 0.1
  // and 1/3 have no exact binary form, -0.0 has a sign to keep, 5e-324 is the smallest subnormal,
  // and the infinities and NaN have no digits at all.
  const double reals[] = {0.1,
                          1.0 / 3.0,
                          -0.0,
                          1e300,
                          5e-324,
                          -123456.789e-20,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};

  auto asset = AssetIn(Main(), u"Box");
  ComPtr<IZelDataComponentCollection> settings;
  ASSERT_EQ(asset->get_DataComponents(settings.put()), S_OK);
  for (size_t i = 0; i < std::size(texts); ++i) {
    auto text = Create<IZelString>(CLSID_ZelString);
    // The names T0 to T9 here and R0 to R9 below keep the members of this one collection distinct
    // and let the second half of the test find each by its index in the array.
    ASSERT_EQ(text->put_Name(Bstr(u"T" + cvplat::ToUtf16(std::to_string(i))).get()), S_OK);
    ASSERT_EQ(text->put_Value(Bstr(texts[i]).get()), S_OK);
    // The same text is stored as value and as description, so both routes through writer and
    // reader are checked with each entry.
    ASSERT_EQ(text->put_Description(Bstr(texts[i]).get()), S_OK);
    ASSERT_EQ(settings->Add(text.get()), S_OK);
  }
  for (size_t i = 0; i < std::size(reals); ++i) {
    auto real = Create<IZelReal>(CLSID_ZelReal);
    ASSERT_EQ(real->put_Name(Bstr(u"R" + cvplat::ToUtf16(std::to_string(i))).get()), S_OK);
    ASSERT_EQ(real->put_Value(reals[i]), S_OK);
    ASSERT_EQ(settings->Add(real.get()), S_OK);
  }
  ASSERT_EQ(store_->put_Description(Bstr(texts[9]).get()), S_OK);
  ASSERT_EQ(Serialize(Work() / "texts.xml"), S_OK) << Description();

  auto other = OtherStore();
  ASSERT_EQ(DeserializeFrom(other.get(), Work() / "texts.xml"), S_OK) << Description();
  Bstr storeDescription;
  ASSERT_EQ(other.get()->get_Description(storeDescription.put()), S_OK);
  EXPECT_EQ(std::u16string(storeDescription.view()), texts[9]);
  auto readAsset = Lookup<IZelHardwareAsset>(other.Assets().get(), u"Box");
  ASSERT_TRUE(readAsset);
  ComPtr<IZelDataComponentCollection> readSettings;
  ASSERT_EQ(readAsset->get_DataComponents(readSettings.put()), S_OK);
  for (size_t i = 0; i < std::size(texts); ++i) {
    const std::u16string name = u"T" + cvplat::ToUtf16(std::to_string(i));
    ComPtr<IZelDataComponent> component;
    ASSERT_EQ(readSettings->get_Item(Index(name.c_str()), component.put()), S_OK) << i;
    EXPECT_EQ(Read<IZelString>(component.As<IZelString>().get(), &IZelString::get_Value), texts[i])
        << "text " << i;
    EXPECT_EQ(Read<IZelDataComponent>(component.get(), &IZelDataComponent::get_Description), texts[i])
        << "description " << i;
  }
  for (size_t i = 0; i < std::size(reals); ++i) {
    const std::u16string name = u"R" + cvplat::ToUtf16(std::to_string(i));
    ComPtr<IZelDataComponent> component;
    ASSERT_EQ(readSettings->get_Item(Index(name.c_str()), component.put()), S_OK) << i;
    // 42 is not among the expected values, so a getter that reports success without storing
    // anything is caught.
    double value = 42;
    ASSERT_EQ(component.As<IZelReal>()->get_Value(&value), S_OK);
    // Compares the bits because == would be wrong both ways: NaN is unequal to itself, so a
    // correct read would fail, and -0.0 equals 0.0, so a lost sign would pass.
    EXPECT_EQ(std::memcmp(&value, &reals[i], sizeof value), 0) << "real " << i << ": " << value;
  }
}

// ----- Failures before the file is read -----

TEST_F(StoreReaderTest, AbsentOrEmptyNameIsAnInvalidArgumentAndLeavesTheStore) {
  // Gives the store some content, so that the count at the end shows that a refused name does not
  // empty it.
  AssetIn(Main(), u"Box");
  EXPECT_EQ(store_->Deserialize(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  // The detail itself ends in a blank and StoreFailure adds another, so the expected description
  // ends in two.
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", u"Invalid argument. "));
  EXPECT_EQ(store_->Deserialize(Bstr(u"").get()), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", u"Invalid argument. "));
  EXPECT_EQ(CountOf(Assets().get()), 1);
}

// In contrast to a refused name, a file that cannot be opened is noticed only after the store has
// been emptied. The failed read does not count as the one read a store is allowed, so the second
// attempt with an existing file goes through.
TEST_F(StoreReaderTest, MissingFileEmptiesTheStoreAndALaterReadSucceeds) {
  AssetIn(Main(), u"Box");
  const fs::path missing = Work() / "missing.xml";
  EXPECT_EQ(Deserialize(missing), E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", u"Can not open the deserialization file: " + Wide(missing)));
  EXPECT_EQ(Total(), 0);
  Bstr location;
  ASSERT_EQ(store_->get_ActualLocation(location.put()), S_OK);
  // A failed read leaves no location behind, although the name was well-formed and had been passed
  // in.
  EXPECT_EQ(location.utf8(), "");

  // The location is kept exactly as passed, not made canonical.
  WriteAll(Work() / "in.xml", Document({.assets = Asset(1, "Box")}));
  // Leads to the same file as Work() / "in.xml" but spells it with an extra "/./", so a reader
  // that normalised the path would return a different text.
  const std::u16string asPassed = Wide(Work()) + u"/.//in.xml";
  ASSERT_EQ(store_->Deserialize(Bstr(asPassed).get()), S_OK) << Description();
  EXPECT_EQ(Read<IZelConfigStore>(store_.get(), &IZelConfigStore::get_ActualLocation), asPassed);
  EXPECT_EQ(CountOf(Assets().get()), 1);
  Bstr vendor;
  ASSERT_EQ(store_->get_Vendor(vendor.put()), S_OK);
  EXPECT_EQ(vendor.utf8(), "Lab");
}

class MissingDataFolderTest : public StoreFileTest {
 protected:
  // Registers no data folder at all. The work folder still exists, because SetUp creates it before
  // calling this, so a file that does not appear there is down to the store and not to a missing
  // directory.
  void ConfigureRegistry() override {}
};

TEST_F(MissingDataFolderTest, ReadAndWriteFailBeforeTouchingFiles) {
  AssetIn(Main(), u"Box");
  // The name is checked first.
  EXPECT_EQ(store_->Deserialize(Bstr(u"").get()), E_ZELCONFIG_INVALID_ARGUMENT);
  Description();
  EXPECT_EQ(CountOf(Assets().get()), 1);

  EXPECT_EQ(Serialize(Work() / "out.xml"), E_ZELCONFIG_SERIALIZE_FAILED);
  EXPECT_EQ(Description(), StoreFailure(u"Serialize", u"The ZEL Data Directory was not found."));
  EXPECT_FALSE(fs::exists(Work() / "out.xml"));

  // The input is present and complete, so the failure below can come only from the missing data
  // folder.
  WriteAll(Work() / "in.xml", Document({}));
  EXPECT_EQ(Deserialize(Work() / "in.xml"), E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", u"The ZEL Data Directory was not found."));
  EXPECT_EQ(CountOf(Assets().get()), 0);  // emptied before the folder was looked at
}

class ConflictingDataFolderTest : public StoreFileTest {
 protected:
  void ConfigureRegistry() override {
    // The order matters: UseDataFolder names the same folder in both registry views, and the next
    // call then changes the 32-bit view alone. Reversed, the second call would put the views back
    // in agreement.
    UseDataFolder(kShippedSchema);
    registry_.SetString(KEY_WOW64_32KEY, "SOFTWARE\\ZEL", "ZelDataDir", (registry_.folder() / "elsewhere").string());
  }
};

TEST_F(ConflictingDataFolderTest, ReadEmptiesTheStoreAndBothFailWithTheConflict) {
  AssetIn(Main(), u"Box");
  WriteAll(Work() / "in.xml", Document({.assets = Asset(1, "Other")}));
  // The conflict keeps its own status instead of the general failure of a read, so a caller can
  // tell it apart by status even though the description says no more than "Unexpected error."
  EXPECT_EQ(Deserialize(Work() / "in.xml"), E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT);
  // Spelled out in full because this description has no closing blank, which StoreFailure would
  // add.
  EXPECT_EQ(Description(), "Corvane.ZelConfigStore.1: Deserialize failed.  Unexpected error.");
  EXPECT_EQ(Total(), 0);

  EXPECT_EQ(Serialize(Work() / "out.xml"), E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT);
  EXPECT_EQ(Description(), "Corvane.ZelConfigStore.1: Serialize failed.  Unexpected error.");
  EXPECT_FALSE(fs::exists(Work() / "out.xml"));
}

class EmptyDataFolderTest : public StoreFileTest {
 protected:
  // The value is present but empty, which is a different case from an absent one: the store does
  // not report the data directory as missing but goes on to look for the schema. With no folder to
  // put in front, its message gives the bare file name.
  void ConfigureRegistry() override { registry_.SetBoth("SOFTWARE\\ZEL", "ZelDataDir", ""); }
};

TEST_F(EmptyDataFolderTest, SchemaIsNotFound) {
  WriteAll(Work() / "in.xml", Document({}));
  EXPECT_EQ(Deserialize(Work() / "in.xml"), E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", u"Can not find the XML Schema file: ZelConfigurationStore_1-6.xsd."));
}

class NoSchemaTest : public StoreFileTest {
 protected:
  // Passing null creates and registers the folder but leaves it without a schema.
  void ConfigureRegistry() override { UseDataFolder(nullptr); }
};

// Takes one store through three reads: schema missing, schema unusable, schema good. The first two
// attach nothing and do not use up the store's single successful read, so the third looks at the
// file anew and succeeds.
TEST_F(NoSchemaTest, MissingThenBrokenSchemaFailTheRead) {
  WriteAll(Work() / "in.xml", Document({}));
  EXPECT_EQ(Deserialize(Work() / "in.xml"), E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", u"Can not find the XML Schema file: " + Wide(SchemaPath())));

  // Well-formed XML but not a valid schema, since a top-level element declaration needs a name.
  WriteSchema("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/></xs:schema>");
  EXPECT_EQ(Deserialize(Work() / "in.xml"), E_ZELCONFIG_DESERIALIZE_FAILED);
  const std::string description = Description();
  // rfind with position 0 can match only at the start, so this is a test for the prefix.
  EXPECT_EQ(description.rfind("Corvane.ZelConfigStore.1: Deserialize failed.  ", 0), 0u) << description;
  // With an empty detail StoreFailure yields just the prefix and one blank, so anything longer
  // holds a reason. The wording is left open because it comes from the schema parser.
  EXPECT_GT(description.size(), StoreFailure(u"Deserialize", u"").size()) << "no reason given";

  // A schema that loads is used from then on.
  WriteSchema(kPermissiveSchema);
  EXPECT_EQ(Deserialize(Work() / "in.xml"), S_OK) << Description();
}

// ----- Failures of the document -----

TEST_F(StoreReaderTest, DocumentsThatDoNotLoadFailWithTheParsersReason) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // pattern of the detail
  };
  const Case cases[] = {
      {"not well-formed", "<ZelConfigStore>\n  <Name>x</Nam>\n</ZelConfigStore>", "line 2, column [0-9]+: .+"},
      {"empty file", "", ".+"},
      {"document type declaration",
       "<!DOCTYPE ZelConfigStore [<!ENTITY a \"aaaa\">]>\n<ZelConfigStore><Name>&a;</Name></ZelConfigStore>",
       "line 1, column [0-9]+: .+"},
      {"refused by the schema", "<ZelConfigStore>\n<Description/>\n<Name/>\n</ZelConfigStore>", "line [0-9]+.*: .+"},
      {"another root, refused by the schema", "<OtherRoot/>", "line 1.*: .+"},
      {"nesting deeper than the parser allows",
       "<ZelConfigStore>" + [] {
         std::string nested;
         for (int i = 0; i < 3000; ++i) nested = "<Name>" + nested + "</Name>";
         return nested;
       }() + "</ZelConfigStore>",
       "line 1, column [0-9]+: .+"},
  };
  for (const Case& c : cases) {
    auto other = OtherStore();
    WriteAll(Work() / "bad.xml", c.text);
    EXPECT_EQ(DeserializeFrom(other.get(), Work() / "bad.xml"), E_ZELCONFIG_DESERIALIZE_FAILED) << c.what;
    const std::string description = Description();
    const std::string prefix = "Corvane.ZelConfigStore.1: Deserialize failed.  ";
    // regex_match must cover the whole description, including the closing blank. Since '.' does
    // not match a line break in this syntax, a reason that runs over several lines would fail as
    // well.
    EXPECT_TRUE(std::regex_match(description, std::regex("Corvane\\.ZelConfigStore\\.1: Deserialize failed\\.  " +
                                                         std::string(c.reason) + " ")))
        << c.what << ": " << description;
  }
}

TEST_F(StoreReaderTest, ReferenceToAnIdNotYetDefinedFails) {
  struct Case {
    const char* what;
    Parts parts;
    std::string inner;
  };
  // The source named in the inner message is the object that resolves the reference: the logical
  // name for its session, the session for its asset and module, and the collection for a published
  // API. Driver sessions report as Corvane.ZelSession.1 too, and a ZelSoftwareModuleRef element is
  // reported under the kind it refers to, ZelSoftwareModule.
  const Case cases[] = {
      {"ZelSession in a logical name, defined nowhere",
       {.logicalNames = LogicalName(1, "L1", "<ZelSession idref=\"p9\"/>")},
       "Corvane.ZelLogicalName.1: Referenced ZelSession does not exist.  Reference ID: p9. "},
      {"ZelDriverSession in a logical name, defined nowhere",
       {.logicalNames = LogicalName(1, "L1", "<ZelDriverSession idref=\"p12\"/>")},
       "Corvane.ZelLogicalName.1: Referenced ZelDriverSession does not exist.  Reference ID: p12. "},
      {"hardware asset of a session, defined nowhere",
       {.sessions = SessionElement("ZelSession", 1, "S1", "<ZelHardwareAsset idref=\"p2\"/>") + "",
        .logicalNames = ""},
       "Corvane.ZelSession.1: Referenced ZelHardwareAsset does not exist.  Reference ID: p2. "},
      {"module of a driver session",
       {.driverSessions = SessionElement("ZelDriverSession", 1, "DS1", "<ZelSoftwareModuleRef idref=\"p7\"/>")},
       "Corvane.ZelSession.1: Referenced ZelSoftwareModule does not exist.  Reference ID: p7. "},
      {"published API of a module, defined nowhere",
       {.apis = "",
        .modules = "<ZelSoftwareModule id=\"p1\"><Name>Mod</Name><PublishedAPIs><ZelPublishedAPI idref=\"p5\"/>"
                   "</PublishedAPIs></ZelSoftwareModule>"},
       "Corvane.ZelPublishedAPICollection.1: Referenced ZelPublishedAPI does not exist.  Reference ID: p5. "},
  };
  for (const Case& c : cases) {
    auto other = OtherStore();
    WriteAll(Work() / "forward.xml", Document(c.parts));
    EXPECT_EQ(DeserializeFrom(other.get(), Work() / "forward.xml"), E_ZELCONFIG_DESERIALIZE_FAILED) << c.what;
    // The record is taken once, so that source and description are known to belong to the same
    // error.
    const testing_support::ErrorRecord record = testing_support::TakeErrorRecord();
    // The outer source is the store, even though the text it wraps begins with the name of the
    // lower object.
    EXPECT_EQ(Bstr(record.source).utf8(), "Corvane.ZelConfigStore.1") << c.what;
    EXPECT_EQ(Bstr(record.description).utf8(), LoadFailure(c.inner)) << c.what;
    // Whatever was read before the failing reference is dropped again, so a failed read leaves no
    // partial store.
    EXPECT_EQ(CountOf(other.Sessions().get()) + CountOf(other.Assets().get()) + CountOf(other.Modules().get()), 0)
        << c.what;
  }
}

// The file is walked while it is read, so a member may fail to load before the reader meets a
// fault further on; the fault of the file is still the verdict, worded as reading the whole file
// and checking it against the schema words it, and the store is left empty.
TEST_F(StoreReaderTest, AFaultOfTheFileAfterAFailedMemberOutweighsTheMember) {
  // The published API of a module is defined nowhere: the walk fails in SoftwareModules.
  const std::string failingModule =
      "<ZelSoftwareModule id=\"p1\"><Name>Mod</Name><PublishedAPIs><ZelPublishedAPI idref=\"p5\"/>"
      "</PublishedAPIs></ZelSoftwareModule>";
  struct Case {
    const char* what;
    Parts parts;
  };
  const Case cases[] = {
      {"refused by the schema", {.modules = failingModule, .assets = "\n<ZelHardwareAsset id=\"p2\"><Bogus/></ZelHardwareAsset>"}},
      {"not well-formed", {.modules = failingModule, .logicalNames = "\n\n<ZelLogicalName id=\"p3\"><Name>L</Nam></ZelLogicalName>"}},
      {"refused by the schema in the same collection",
       {.modules = failingModule + "<ZelSoftwareModule id=\"p9\"><Bogus/></ZelSoftwareModule>"}},
  };
  std::string reason;
  const auto schema = cvplat::xml::Schema::Load(kShippedSchema, &reason);
  ASSERT_NE(schema, nullptr) << reason;
  for (const Case& c : cases) {
    const fs::path file = Work() / "late-fault.xml";
    WriteAll(file, Document(c.parts));
    reason.clear();
    const cvplat::xml::Document tree = cvplat::xml::Load(file.string(), &reason);
    ASSERT_FALSE(tree && schema->Validate(tree, &reason)) << c.what;
    auto other = OtherStore();
    EXPECT_EQ(DeserializeFrom(other.get(), file), E_ZELCONFIG_DESERIALIZE_FAILED) << c.what;
    EXPECT_EQ(Description(), StoreFailure(u"Deserialize", cvplat::ToUtf16(reason))) << c.what;
    EXPECT_EQ(CountOf(other.Apis().get()) + CountOf(other.Modules().get()) + CountOf(other.Assets().get()), 0)
        << c.what;
  }
  // Without the fault the member's failure is the verdict.
  auto other = OtherStore();
  WriteAll(Work() / "member.xml", Document({.modules = failingModule}));
  EXPECT_EQ(DeserializeFrom(other.get(), Work() / "member.xml"), E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_EQ(Description(), LoadFailure("Corvane.ZelPublishedAPICollection.1: Referenced ZelPublishedAPI does not "
                                       "exist.  Reference ID: p5. "));
}

// A refusal before parsing reads as the tree reader words it, column and all.
TEST_F(StoreReaderTest, ADocumentTypeDeclarationIsRefusedWhereTheTreeReaderRefusesIt) {
  const fs::path file = Work() / "doctype.xml";
  WriteAll(file, "<!DOCTYPE ZelConfigStore [<!ENTITY e \"expanded\">]>\n<ZelConfigStore><Description>&e;</Description>"
                 "</ZelConfigStore>\n");
  std::string reason;
  ASSERT_FALSE(cvplat::xml::Load(file.string(), &reason));
  EXPECT_EQ(DeserializeFrom(OtherStore().get(), file), E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", cvplat::ToUtf16(reason)));
}

TEST_F(StoreReaderTest, ReferenceToAnObjectOfAnotherKindIsRefused) {
  struct Case {
    const char* what;
    Parts parts;
    std::string inner;
  };
  // Here the id is defined, but by an object of another kind, and the message changes from "does
  // not exist" to "is not a valid". The module that names its own id p2 gets this second message
  // as well, which shows that an object is known by its id while its children are still being
  // read.
  const Case cases[] = {
      {"asset of a session naming a published API",
       {.apis = Api(1, "Dmm"), .sessions = SessionElement("ZelSession", 2, "S1", "<ZelHardwareAsset idref=\"p1\"/>")},
       "Corvane.ZelSession.1: Referenced object is not a valid ZelHardwareAsset.  Reference ID: p1. "},
      {"module of a session naming an asset",
       {.assets = Asset(1, "Box"),
        .sessions = SessionElement("ZelSession", 2, "S1", "<ZelSoftwareModuleRef idref=\"p1\"/>")},
       "Corvane.ZelSession.1: Referenced object is not a valid ZelSoftwareModule.  Reference ID: p1. "},
      {"session of a logical name naming an asset",
       {.assets = Asset(1, "Box"), .logicalNames = LogicalName(2, "L1", "<ZelSession idref=\"p1\"/>")},
       "Corvane.ZelLogicalName.1: Referenced object is not a valid ZelSession.  Reference ID: p1. "},
      {"published API of a module naming the module",
       {.modules = "<ZelSoftwareModule id=\"p2\"><Name>Mod</Name><PublishedAPIs>"
                                 "<ZelPublishedAPI idref=\"p2\"/></PublishedAPIs></ZelSoftwareModule>"},
       "Corvane.ZelPublishedAPICollection.1: Referenced object is not a valid ZelPublishedAPI.  Reference ID: p2. "},
      {"published API of an API reference naming a module",
       {.modules = "<ZelSoftwareModule id=\"p1\"><Name>Mod</Name><DataComponents><ZelAPIReference id=\"p2\">"
                   "<Name>Ref</Name><UsedInSession>Optional</UsedInSession><Value/>"
                   "<ZelPublishedAPI idref=\"p1\"/></ZelAPIReference></DataComponents></ZelSoftwareModule>"},
       "Corvane.ZelAPIReference.1: Referenced object is not a valid ZelPublishedAPI.  Reference ID: p1. "},
  };
  for (const Case& c : cases) {
    auto other = OtherStore();
    WriteAll(Work() / "kind.xml", Document(c.parts));
    EXPECT_EQ(DeserializeFrom(other.get(), Work() / "kind.xml"), E_ZELCONFIG_DESERIALIZE_FAILED) << c.what;
    EXPECT_EQ(Description(), LoadFailure(c.inner)) << c.what;
  }
}

TEST_F(StoreReaderTest, SessionReferenceOfEitherSpellingTakesEitherKindOfSession) {
  // The references are crossed on purpose: the element ZelSession names the driver session p1, and
  // ZelDriverSession names the plain session p2. Both resolve, so the element's name does not
  // restrict which kind of session is accepted.
  ASSERT_EQ(DeserializeText(Document({
                .driverSessions = SessionElement("ZelDriverSession", 1, "DS1"),
                .sessions = SessionElement("ZelSession", 2, "S1"),
                .logicalNames = LogicalName(3, "L1", "<ZelSession idref=\"p1\"/>") +
                                LogicalName(4, "L2", "<ZelDriverSession idref=\"p2\"/>"),
            })),
            S_OK)
      << Description();
  const StoreHandle main = Main();
  EXPECT_TRUE(SameObject(SessionOf(Lookup<IZelLogicalName>(LogicalNames().get(), u"L1").get()).get(),
                         Lookup<IZelDriverSession>(main.DriverSessions().get(), u"DS1").get()));
  EXPECT_TRUE(SameObject(SessionOf(Lookup<IZelLogicalName>(LogicalNames().get(), u"L2").get()).get(),
                         Lookup<IZelSession>(main.Sessions().get(), u"S1").get()));
  // A session in use by a logical name is recorded as such.
  EXPECT_EQ(main.Sessions()->Remove(Index(u"S1")), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
}

TEST_F(StoreReaderTest, RefusedSessionsAreLeftOutOtherRefusalsFailTheRead) {
  // A plain session of a driver session's name is left out; its logical name keeps it.
  ASSERT_EQ(DeserializeText(Document({
                .driverSessions = SessionElement("ZelDriverSession", 1, "X") + SessionElement("ZelDriverSession", 2, "D") +
                                  SessionElement("ZelDriverSession", 3, "D"),
                .sessions = SessionElement("ZelSession", 4, "X", "<Description>plain</Description>"),
                .logicalNames = LogicalName(5, "L1", "<ZelSession idref=\"p4\"/>"),
            })),
            S_OK)
      << Description();
  const StoreHandle main = Main();
  // Of the driver sessions X, D and D the second D is left out, which makes two. The plain X is
  // left out because the collection of sessions includes the driver sessions and so already has an
  // X; it therefore also counts two, X and D.
  EXPECT_EQ(CountOf(main.DriverSessions().get()), 2);
  EXPECT_EQ(CountOf(main.Sessions().get()), 2);
  auto held = SessionOf(Lookup<IZelLogicalName>(LogicalNames().get(), u"L1").get());
  ASSERT_TRUE(held);
  // The description tells the plain session from the driver session of the same name: the id p4
  // still leads to the object read for it, although no collection took that object in.
  EXPECT_EQ(Read<IZelSession>(held.get(), &IZelSession::get_Description), u"plain");
  EXPECT_FALSE(SameObject(held.get(), Lookup<IZelDriverSession>(main.DriverSessions().get(), u"X").get()));

  // Any other collection passes the refusal of its Add on.
  auto other = OtherStore();
  // The two assets have different ids, so it is the repeated name that the collection refuses. The
  // first Box had been added by then, and the count below shows that it goes too.
  WriteAll(Work() / "twice.xml", Document({.assets = Asset(1, "Box") + Asset(2, "Box")}));
  EXPECT_EQ(DeserializeFrom(other.get(), Work() / "twice.xml"), E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_EQ(Description(), LoadFailure("Corvane.ZelHardwareAssetCollection.1: Add failed.  Box already exists in the "
                                       "collection or it has already been owned by another collection. "));
  EXPECT_EQ(CountOf(other.Assets().get()), 0);
}

TEST_F(StoreReaderTest, LaterDefinitionOfAnIdReplacesTheEarlierOne) {
  // Both APIs are added, as their names differ, but p1 stands for one object at a time. When the
  // module is read, after both definitions, the id leads to "Second".
  ASSERT_EQ(DeserializeText(Document({
                .apis = Api(1, "First") + Api(1, "Second"),
                .modules = "<ZelSoftwareModule id=\"p2\"><Name>Mod</Name><PublishedAPIs>"
                           "<ZelPublishedAPI idref=\"p1\"/></PublishedAPIs></ZelSoftwareModule>",
            })),
            S_OK)
      << Description();
  auto module = Lookup<IZelSoftwareModule>(Main().Modules().get(), u"Mod");
  ASSERT_TRUE(module);
  ComPtr<IZelPublishedAPICollection> implemented;
  ASSERT_EQ(module->get_PublishedAPIs(implemented.put()), S_OK);
  ASSERT_EQ(CountOf(implemented.get()), 1);
  ComPtr<IZelPublishedAPI> api;
  // A number selects by position, counted from 1; version and type are then passed as zero and
  // null.
  ASSERT_EQ(implemented->get_Item(Index(1), 0, 0, nullptr, api.put()), S_OK) << Description();
  EXPECT_EQ(Read<IZelPublishedAPI>(api.get(), &IZelPublishedAPI::get_Name), u"Second");
}

TEST_F(StoreReaderTest, ByteOrderMarkDeclarationCommentsAndCrlfAreRead) {
  // Puts into one file what an editor may add: a byte order mark, a declaration, comments before,
  // inside and after the root, a processing instruction and CRLF line ends. It also carries a
  // revision, a specification version and a location that differ from the store's own, to show
  // that these are ignored.
  const std::string text =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- written by hand -->\r\n"
      "<?tool keep?>\r\n"
      "<ZelConfigStore xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">\r\n"
      "  <Name>Bench</Name>\r\n  <Description>two\r\nlines</Description>\r\n"
      "  <Revision>0.0</Revision>\r\n  <SpecificationMajorVersion>99</SpecificationMajorVersion>\r\n"
      "  <ActualLocation>/somewhere/else.xml</ActualLocation>\r\n"
      "  <HardwareAssets>\r\n    <!-- the only asset -->\r\n" + Asset(1, "Box") + "\r\n  </HardwareAssets>\r\n"
      "</ZelConfigStore>\r\n<!-- trailing -->\r\n";
  Bstr revision;
  // Taken before the read, to be compared with the value afterwards; the file claims 0.0.
  ASSERT_EQ(store_->get_Revision(revision.put()), S_OK);
  ASSERT_EQ(DeserializeText(text, "crlf.xml"), S_OK) << Description();
  // XML parsing turns CRLF into a single line feed, so the carriage return is gone from the value.
  EXPECT_EQ(Read<IZelConfigStore>(store_.get(), &IZelConfigStore::get_Description), u"two\nlines");
  EXPECT_EQ(Read<IZelConfigStore>(store_.get(), &IZelConfigStore::get_Name), u"Bench");
  EXPECT_EQ(CountOf(Assets().get()), 1);
  // Values the store works out itself are not taken from the file.
  EXPECT_EQ(Read<IZelConfigStore>(store_.get(), &IZelConfigStore::get_Revision), std::u16string(revision.view()));
  LONG major = 0;
  ASSERT_EQ(store_->get_SpecificationMajorVersion(&major), S_OK);
  EXPECT_NE(major, 99);
  // The location is the path that was passed in, not the /somewhere/else.xml that the file
  // contains.
  EXPECT_EQ(Read<IZelConfigStore>(store_.get(), &IZelConfigStore::get_ActualLocation), Wide(Work() / "crlf.xml"));
}

// A value is its text however it is written: CDATA, character references, a comment inside,
// blanks around it; the indentation between elements is nobody's value.
TEST_F(StoreReaderTest, ValuesWrittenInPiecesReadAsTheirWholeText) {
  struct Case {
    const char* what;
    const char* description;
    std::u16string expected;
  } const cases[] = {
      {"CDATA", "<![CDATA[a <b> & c]]>", u"a <b> & c"},
      {"CDATA beside text", "x<![CDATA[y]]>z", u"xyz"},
      {"references", "&lt;&#65;&#x42;&amp;", u"<AB&"},
      {"a comment inside", " a<!-- not text --> b ", u" a b "},
      {"blanks only", " \t ", u" \t "},
      {"blanks and line ends", "\n  two\n  ", u"\n  two\n  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parts parts;
    parts.head = std::string("\n  <Name>Bench</Name>\n  <Description>") + c.description + "</Description>\n  ";
    parts.assets = "\n    " + Asset(1, "Box") + "\n  ";
    auto other = OtherStore();
    WriteAll(Work() / "pieces.xml", Document(parts));
    ASSERT_EQ(DeserializeFrom(other.get(), Work() / "pieces.xml"), S_OK) << Description();
    EXPECT_EQ(Read<IZelConfigStore>(other.get(), &IZelConfigStore::get_Description), c.expected);
    EXPECT_EQ(Read<IZelConfigStore>(other.get(), &IZelConfigStore::get_Name), u"Bench");
  }
}

TEST_F(StoreReaderTest, SchemaOnceAttachedIsKeptAndTheFileNotLookedAtAgain) {
  // The schema is attached before the input is opened, so even a read that fails on a missing file
  // leaves the store with its schema. That is why the next read works after the schema file has
  // been removed.
  EXPECT_EQ(Deserialize(Work() / "missing.xml"), E_ZELCONFIG_DESERIALIZE_FAILED);
  Description();
  fs::remove(SchemaPath());
  EXPECT_EQ(DeserializeText(Document({.assets = Asset(1, "Box")})), S_OK) << Description();
  // Still validating: a document the shipped schema refuses is refused.
  auto other = OtherStore();
  // A schema belongs to the store that attached it. This new store has none, looks for the removed
  // file and fails on that; the message names the schema and not missing.xml, so the schema is
  // looked for first.
  EXPECT_EQ(DeserializeFrom(other.get(), Work() / "missing.xml"), E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", u"Can not find the XML Schema file: " + Wide(SchemaPath())));
}

// ----- What the reader takes in beyond what the writer writes -----

TEST_F(PermissiveReaderTest, LooksThroughUnknownElementsAndTakesAttributesAsProperties) {
  // Wrapper, Extra and More are unknown, and the reader goes on into them as if their children
  // stood one level up. Attributes such as Description and Name set the same properties as child
  // elements would. For the identities, "#4" loses its first character and gives 4, the session
  // Own, while "p0" gives 0, which is no reference, so that element is read as a session of its
  // own.
  const std::string text =
      "<!-- before --><?tool run?>"
      "<OtherRoot Description=\"From attribute\"><Vendor>Lab</Vendor>"
      "<Wrapper><HardwareAssets><ZelHardwareAsset id=\"p1\" IOResourceDescriptor=\"GPIB0::1::INSTR\">"
      "<Extra><More><Name>Box</Name></More></Extra></ZelHardwareAsset></HardwareAssets></Wrapper>"
      "<SoftwareModules><ZelSoftwareModule id=\"p2\" Name=\"Mod\"><DataComponents>"
      "<ZelBoolean id=\"p3\"><Name>Flag</Name><UsedInSession>Sometimes</UsedInSession><Type>Weird</Type>"
      "<Value>true</Value></ZelBoolean></DataComponents></ZelSoftwareModule></SoftwareModules>"
      "<Sessions><ZelSession id=\"p4\"><Name>Own</Name></ZelSession></Sessions>"
      "<LogicalNames>"
      // The first character of an identity value is skipped whatever it is.
      "<ZelLogicalName id=\"p5\"><Name>ByHash</Name><ZelSession idref=\"#4\"/></ZelLogicalName>"
      // An idref whose number is not positive makes the element a definition.
      "<ZelLogicalName id=\"p6\"><Name>Private</Name><ZelSession idref=\"p0\"><Name>Own</Name>"
      "<Description>copy</Description></ZelSession></ZelLogicalName>"
      "</LogicalNames></OtherRoot><!-- after -->";
  ASSERT_EQ(DeserializeText(text), S_OK) << Description();
  EXPECT_EQ(Read<IZelConfigStore>(store_.get(), &IZelConfigStore::get_Description), u"From attribute");
  EXPECT_EQ(Read<IZelConfigStore>(store_.get(), &IZelConfigStore::get_Vendor), u"Lab");
  auto box = Lookup<IZelHardwareAsset>(Assets().get(), u"Box");
  ASSERT_TRUE(box);
  EXPECT_EQ(Read<IZelHardwareAsset>(box.get(), &IZelHardwareAsset::get_IOResourceDescriptor), u"GPIB0::1::INSTR");

  auto module = Lookup<IZelSoftwareModule>(Main().Modules().get(), u"Mod");
  ASSERT_TRUE(module);
  ComPtr<IZelDataComponentCollection> settings;
  ASSERT_EQ(module->get_DataComponents(settings.put()), S_OK);
  ComPtr<IZelDataComponent> flag;
  ASSERT_EQ(settings->get_Item(Index(u"Flag"), flag.put()), S_OK);
  // The type and the use in sessions are kept as the file has them; neither "Weird" nor
  // "Sometimes" is checked against a list when the schema lets it through.
  EXPECT_EQ(Read<IZelDataComponent>(flag.get(), &IZelDataComponent::get_Type), u"Weird");
  EXPECT_EQ(Read<IZelDataComponent>(flag.get(), &IZelDataComponent::get_UsedInSession), u"Sometimes");

  auto own = Lookup<IZelSession>(Main().Sessions().get(), u"Own");
  ASSERT_TRUE(own);
  EXPECT_TRUE(SameObject(SessionOf(Lookup<IZelLogicalName>(LogicalNames().get(), u"ByHash").get()).get(), own.get()));
  auto copy = SessionOf(Lookup<IZelLogicalName>(LogicalNames().get(), u"Private").get());
  ASSERT_TRUE(copy);
  // The private session has the same name as the global one but belongs to the logical name alone,
  // so the two must be different objects.
  EXPECT_FALSE(SameObject(copy.get(), own.get()));
  EXPECT_EQ(Read<IZelSession>(copy.get(), &IZelSession::get_Description), u"copy");
}

TEST_F(PermissiveReaderTest, ReferenceToADefinitionFurtherDownFails) {
  // The sections are in reverse order, so p2 is defined only after it is used. References are
  // resolved as they are met and not revisited at the end, which makes this fail just like an id
  // that is defined nowhere.
  EXPECT_EQ(DeserializeText("<ZelConfigStore><LogicalNames>" + LogicalName(1, "L1", "<ZelSession idref=\"p2\"/>") +
                            "</LogicalNames><Sessions>" + SessionElement("ZelSession", 2, "S1") +
                            "</Sessions></ZelConfigStore>"),
            E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_EQ(Description(),
            LoadFailure("Corvane.ZelLogicalName.1: Referenced ZelSession does not exist.  Reference ID: p2. "));
  EXPECT_EQ(Total(), 0);
}

TEST_F(PermissiveReaderTest, CollectionRulesStillApply) {
  struct Case {
    const char* what;
    Parts parts;
    std::string inner;
  };
  // With the permissive schema these documents reach the collections, whose own rules then refuse
  // them. In the first case a member of the assets is itself a reference, and it names a published
  // API. The other two break rules that Add enforces on a data component: how it is used below an
  // asset, and that a structure has members.
  const Case cases[] = {
      {"a member naming an object of another kind",
       {.apis = Api(1, "Dmm"), .assets = "<ZelHardwareAsset idref=\"p1\"/>"},
       "Corvane.ZelHardwareAssetCollection.1: Referenced object is not a valid ZelHardwareAsset.  Reference ID: p1. "},
      {"an asset setting that a session would use",
       {.assets = "<ZelHardwareAsset id=\"p1\"><Name>Box</Name><DataComponents><ZelString id=\"p2\"><Name>S</Name>"
                  "<UsedInSession>Required</UsedInSession></ZelString></DataComponents></ZelHardwareAsset>"},
       "Corvane.ZelDataComponentCollection.1: Add failed.  The data component is not a valid data component. "
       "Invalid UsedInSession value for this DataComponent.  UsedInSession must be 'None' when the Data "
       "Component's parent is a Hardware Asset. "},
      {"an empty structure",
       {.modules = "<ZelSoftwareModule id=\"p1\"><Name>Mod</Name><DataComponents><ZelStructure id=\"p2\">"
                   "<Name>Empty</Name><DataComponents/></ZelStructure></DataComponents></ZelSoftwareModule>"},
       "Corvane.ZelDataComponentCollection.1: Add failed.  The data component is not a valid data component. "
       "An ZelStructure has to contain at least one ZelDataComponent. "},
  };
  for (const Case& c : cases) {
    auto other = OtherStore();
    WriteAll(Work() / "rules.xml", Document(c.parts));
    EXPECT_EQ(DeserializeFrom(other.get(), Work() / "rules.xml"), E_ZELCONFIG_DESERIALIZE_FAILED) << c.what;
    EXPECT_EQ(Description(), LoadFailure(c.inner)) << c.what;
  }
}

// ----- The schema once attached validates every write -----

class FixedDescriptionTest : public StoreFileTest {
 protected:
  // This schema accepts one description, "Fixed", so a test can make a store valid or invalid by
  // changing that single property.
  void ConfigureRegistry() override {
    WriteSchema(kFixedDescriptionSchema);
    UseDataFolder(nullptr);
  }
};

TEST_F(FixedDescriptionTest, WritesAreValidatedOnlyAfterAReadReachedTheSchema) {
  // Never read: nothing is validated.
  ASSERT_EQ(store_->put_Description(Bstr(u"Other").get()), S_OK);
  // The description "Other" breaks the schema in the data folder, yet the write succeeds, because
  // this store has not attached it.
  EXPECT_EQ(Serialize(Work() / "free.xml"), S_OK) << Description();

  // A read that fails after attaching the schema still attaches it.
  auto other = OtherStore();
  // The input does not exist, so the read fails, but only after the schema was attached; from here
  // on each write of this store is validated.
  EXPECT_EQ(DeserializeFrom(other.get(), Work() / "missing.xml"), E_ZELCONFIG_DESERIALIZE_FAILED);
  Description();
  ASSERT_EQ(other.get()->put_Description(Bstr(u"Fixed").get()), S_OK);
  const fs::path file = Work() / "kept.xml";
  ASSERT_EQ(SerializeTo(other.get(), file), S_OK) << Description();
  const std::string before = ReadAll(file);
  // The listing is taken along with the content, so that the refused write can be shown to leave
  // neither a changed file nor an extra one beside it.
  const auto filesBefore = FilesIn(Work());

  ASSERT_EQ(other.get()->put_Description(Bstr(u"Other").get()), S_OK);
  EXPECT_EQ(SerializeTo(other.get(), file), E_ZELCONFIG_SERIALIZE_FAILED);
  const std::string description = Description();
  // The failed validation is described as a Serialize failure of the store and then wrapped as one
  // again, so the prefix appears twice.
  const std::string twice = cvplat::ToUtf8(kStoreSource + u": Serialize failed.  " + kStoreSource +
                                           u": Serialize failed.  ");
  EXPECT_EQ(description.rfind(twice, 0), 0u) << description;
  // Each of the two compositions adds a closing blank. Allowing for those two characters, a longer
  // description must contain a reason.
  EXPECT_GT(description.size(), twice.size() + 2) << "no reason given";
  EXPECT_EQ(ReadAll(file), before);
  EXPECT_EQ(FilesIn(Work()), filesBefore);

  // The same read path in this store: the schema file is not looked at again.
  fs::remove(SchemaPath());
  ASSERT_EQ(other.get()->put_Description(Bstr(u"Fixed").get()), S_OK);
  EXPECT_EQ(SerializeTo(other.get(), file), S_OK) << Description();
  WriteAll(Work() / "fixed.xml", "<ZelConfigStore><Description>Fixed</Description></ZelConfigStore>");
  // The earlier failed read and the writes since have not used up the store's single read, and the
  // attached schema serves this one although its file is gone.
  EXPECT_EQ(DeserializeFrom(other.get(), Work() / "fixed.xml"), S_OK) << Description();
}

}  // namespace
}  // namespace persistence_testing
