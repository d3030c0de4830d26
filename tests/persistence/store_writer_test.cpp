// The layout Serialize writes: element order, identity attributes and their numbering, what is
// left out, and what a second write gives.
#include "persistence/store_file_support.h"

namespace persistence_testing {
namespace {

// Builds small stores through the store's own interfaces, has them serialized, and compares the
// parsed XML with the layout the file must have. Child elements are compared as one
// blank-separated list of names, so a missing, extra or moved element fails the test, and the id
// and idref marks are collected in document order to check the numbering. Some tests also look at
// the raw text, where parsing would hide the layout, or read the file back into a second store.
// The objects a test adds decide the ids it expects, so the building steps and the expected lists
// have to change together.
constexpr const char* kRootChildren =
    "Name Description Vendor Revision SpecificationMajorVersion SpecificationMinorVersion "
    "MasterLocation ProcessDefaultLocation ActualLocation PublishedAPIs SoftwareModules "
    "HardwareAssets DriverSessions Sessions LogicalNames";
// The children of a session with neither asset nor module. When these are set, their two elements
// stand between DataComponents and VirtualNames, while SoftwareModuleName is there in both cases.
constexpr const char* kSessionChildren = "Name Description DataComponents VirtualNames SoftwareModuleName";
constexpr const char* kModuleChildren =
    "Name Description DataComponents ModulePath Prefix ProgID SupportedInstrumentModels "
    "PhysicalNames PublishedAPIs AssemblyQualifiedClassName ModulePath64";
// Starts with a blank because it is appended directly to kSessionChildren to give the full list
// for a driver session.
constexpr const char* kDriverSettings =
    " Cache DriverSetup InterchangeCheck QueryInstrStatus RangeCheck RecordCoercions Simulate";

class StoreWriterTest : public StoreFileTest {
 protected:
  // The node returned belongs to the document, so it may be used only while the XmlDoc is alive.
  xmlNode* Collection(const XmlDoc& doc, const char* name) {
    return doc ? ChildNamed(xmlDocGetRootElement(doc.get()), name) : nullptr;
  }
  // A missing document gives an empty list, the same as a document without ids, so a test has to
  // assert the document before it trusts an empty result.
  std::vector<std::string> IdentitiesOf(const XmlDoc& doc) {
    std::vector<std::string> found;
    if (doc) Identities(xmlDocGetRootElement(doc.get()), &found);
    return found;
  }

  // The store of the numbering example: published API Dmm; module Mod implementing Dmm with one
  // Boolean data component; asset Box; session S1 on Mod and Box; logical name L1 for S1.
  void BuildNumberingExample() {
    // A failed ASSERT in here returns from this helper only; the test that called it goes on.
    const StoreHandle main = Main();
    auto api = ApiIn(main, u"Dmm");
    auto module = ModuleIn(main, u"Mod");
    ComPtr<IZelDataComponentCollection> settings;
    ASSERT_EQ(module->get_DataComponents(settings.put()), S_OK);
    auto fast = Create<IZelBoolean>(CLSID_ZelBoolean);
    ASSERT_EQ(fast->put_Name(Bstr(u"Fast").get()), S_OK);
    ASSERT_EQ(fast->put_Value(VARIANT_TRUE), S_OK);
    ASSERT_EQ(settings->Add(fast.get()), S_OK);
    // The API is already in the store's own collection. Putting the same object under the module
    // as well is what makes the writer meet it twice, once to define and once to refer to.
    ComPtr<IZelPublishedAPICollection> implemented;
    ASSERT_EQ(module->get_PublishedAPIs(implemented.put()), S_OK);
    ASSERT_EQ(implemented->Add(api.get()), S_OK);
    auto box = AssetIn(main, u"Box");
    auto session = SessionIn(main, u"S1");
    ASSERT_EQ(session->putref_HardwareAsset(box.get()), S_OK);
    ASSERT_EQ(session->putref_SoftwareModule(module.get()), S_OK);
    ASSERT_EQ(main.LogicalNames()->Add(NewLogicalName(u"L1", session.get()).get()), S_OK);
  }
};

TEST_F(StoreWriterTest, NumbersObjectsInDocumentOrderAndRefersBack) {
  BuildNumberingExample();
  const XmlDoc doc = Written();
  ASSERT_TRUE(doc);
  // Each entry is parent/element and its mark. Only definitions use up a number: Dmm, Mod and Fast
  // take p1 to p3, the second meeting with Dmm refers to p1 and takes none, so Box is p4. S1 is p5
  // and refers back to p4 and p2, and L1 is p6.
  const std::vector<std::string> expected = {
      "PublishedAPIs/ZelPublishedAPI id=p1",   "SoftwareModules/ZelSoftwareModule id=p2",
      "DataComponents/ZelBoolean id=p3",       "PublishedAPIs/ZelPublishedAPI idref=p1",
      "HardwareAssets/ZelHardwareAsset id=p4", "Sessions/ZelSession id=p5",
      "ZelSession/ZelHardwareAsset idref=p4",  "ZelSession/ZelSoftwareModuleRef idref=p2",
      "LogicalNames/ZelLogicalName id=p6",     "ZelLogicalName/ZelSession idref=p5",
  };
  EXPECT_EQ(IdentitiesOf(doc), expected);

  // Children of each definition in the order of the format.
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  EXPECT_EQ(ChildNames(root), kRootChildren);
  const xmlNode* module = ChildNamed(Collection(doc, "SoftwareModules"), "ZelSoftwareModule");
  EXPECT_EQ(ChildNames(module), kModuleChildren);
  EXPECT_EQ(Outline(ChildNamed(Collection(doc, "PublishedAPIs"), "ZelPublishedAPI")),
            "ZelPublishedAPI id=p1\n  Name=Dmm\n  MajorVersion=1\n  MinorVersion=0\n  Type=COM\n");
  const xmlNode* fast = ChildNamed(ChildNamed(module, "DataComponents"), "ZelBoolean");
  EXPECT_EQ(ChildNames(fast),
            "Name Description ReadOnly UsedInSession Type HelpContextID HelpFilePath SoftwareModuleKey Value");
  // The value was set as VARIANT_TRUE, which is -1 in memory, yet the file has to hold 1.
  EXPECT_EQ(Outline(ChildNamed(fast, "Value")), "Value=1\n");
  EXPECT_EQ(Outline(ChildNamed(fast, "Type")), "Type=Boolean\n");
  EXPECT_EQ(ChildNames(ChildNamed(Collection(doc, "HardwareAssets"), "ZelHardwareAsset")),
            "Name Description DataComponents IOResourceDescriptor");
  EXPECT_EQ(ChildNames(ChildNamed(Collection(doc, "Sessions"), "ZelSession")),
            "Name Description DataComponents ZelHardwareAsset ZelSoftwareModuleRef VirtualNames "
            "SoftwareModuleName");
  // In the outline the mark comes before the equals sign and the text after it, so "idref=p5=" is
  // a reference element with no text of its own.
  EXPECT_EQ(Outline(ChildNamed(Collection(doc, "LogicalNames"), "ZelLogicalName")),
            "ZelLogicalName id=p6\n  Name=L1\n  Description=\n  ZelSession idref=p5=\n");

  // No declaration; one element per line, two blanks per level; the root's only namespace
  // declaration is dt and it has no attributes.
  const std::string text = ReadAll(Work() / "out.xml");
  // A match at position 0 also proves that no XML declaration stands before the root.
  EXPECT_EQ(text.rfind("<ZelConfigStore xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">\n", 0), 0u)
      << text.substr(0, 80);
  EXPECT_NE(text.find("\n  <PublishedAPIs>\n    <ZelPublishedAPI id=\"p1\">\n      <Name>Dmm</Name>\n"),
            std::string::npos)
      << text;
  // libxml2 keeps namespace declarations in nsDef and not among the properties, so xmlns:dt does
  // not count as an attribute here and has to be checked separately.
  EXPECT_EQ(root->properties, nullptr);
  ASSERT_NE(root->nsDef, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->nsDef->prefix), "dt");
  EXPECT_STREQ(reinterpret_cast<const char*>(root->nsDef->href), "urn:schemas-microsoft-com:datatypes");
  EXPECT_EQ(root->nsDef->next, nullptr);
}

TEST_F(StoreWriterTest, EmptyStoreHasNineValuesAndSixEmptyCollections) {
  const XmlDoc doc = Written();
  ASSERT_TRUE(doc);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  EXPECT_EQ(NameOf(root), "ZelConfigStore");
  EXPECT_EQ(ChildNames(root), kRootChildren);
  // An empty collection still gets its element; only the content is missing.
  for (const char* collection :
       {"PublishedAPIs", "SoftwareModules", "HardwareAssets", "DriverSessions", "Sessions", "LogicalNames"}) {
    EXPECT_EQ(ChildNames(ChildNamed(root, collection)), "") << collection;
  }
  EXPECT_TRUE(IdentitiesOf(doc).empty());
  // The values the store reports.
  Bstr revision;
  // The expected numbers are asked from the store, so a new revision or specification version does
  // not break this test.
  ASSERT_EQ(store_->get_Revision(revision.put()), S_OK);
  LONG major = 0, minor = 0;
  ASSERT_EQ(store_->get_SpecificationMajorVersion(&major), S_OK);
  ASSERT_EQ(store_->get_SpecificationMinorVersion(&minor), S_OK);
  EXPECT_EQ(Outline(ChildNamed(root, "Revision")), "Revision=" + revision.utf8() + "\n");
  EXPECT_EQ(Outline(ChildNamed(root, "SpecificationMajorVersion")),
            "SpecificationMajorVersion=" + std::to_string(major) + "\n");
  EXPECT_EQ(Outline(ChildNamed(root, "SpecificationMinorVersion")),
            "SpecificationMinorVersion=" + std::to_string(minor) + "\n");
  EXPECT_EQ(Outline(ChildNamed(root, "ActualLocation")), "ActualLocation=\n");
}

TEST_F(StoreWriterTest, DriverSessionsOnlyUnderDriverSessionsAndReferredToByTheirOwnName) {
  const StoreHandle main = Main();
  auto driver = DriverSessionIn(main, u"DS1");
  auto plain = SessionIn(main, u"S1");
  ASSERT_EQ(main.LogicalNames()->Add(NewLogicalName(u"L1", plain.get()).get()), S_OK);
  ASSERT_EQ(main.LogicalNames()->Add(NewLogicalName(u"L2", driver.get()).get()), S_OK);
  ASSERT_EQ(CountOf(main.Sessions().get()), 2);  // the driver session is a session too

  const XmlDoc doc = Written();
  ASSERT_TRUE(doc);
  // DS1 is p1 because DriverSessions stands before Sessions in the file. Although the Sessions
  // collection counts two members, only S1 is written under it, so no second definition of DS1
  // appears. L2 refers to DS1 with an element named ZelDriverSession, not ZelSession.
  const std::vector<std::string> expected = {
      "DriverSessions/ZelDriverSession id=p1", "Sessions/ZelSession id=p2",
      "LogicalNames/ZelLogicalName id=p3",     "ZelLogicalName/ZelSession idref=p2",
      "LogicalNames/ZelLogicalName id=p4",     "ZelLogicalName/ZelDriverSession idref=p1",
  };
  EXPECT_EQ(IdentitiesOf(doc), expected);
  EXPECT_EQ(ChildNames(ChildNamed(Collection(doc, "DriverSessions"), "ZelDriverSession")),
            std::string(kSessionChildren) + kDriverSettings);
  // A session without asset and module has exactly five children.
  EXPECT_EQ(ChildNames(ChildNamed(Collection(doc, "Sessions"), "ZelSession")), kSessionChildren);
}

TEST_F(StoreWriterTest, LogicalNameWithoutSessionHasNameAndDescriptionOnly) {
  ASSERT_EQ(LogicalNames()->Add(NewLogicalName(u"L0", nullptr).get()), S_OK);
  const XmlDoc doc = Written();
  // No empty reference element is written for the missing session. The logical name is the only
  // object in the store and therefore p1.
  EXPECT_EQ(Outline(Collection(doc, "LogicalNames")),
            "LogicalNames\n  ZelLogicalName id=p1\n    Name=L0\n    Description=\n");
}

TEST_F(StoreWriterTest, SessionOutsideTheStoreIsDefinedWhereTheReferenceWouldStand) {
  // A logical name that, while outside the store, kept a session that has since left it; a new
  // session of that name lets the logical name join the store.
  const StoreHandle main = Main();
  auto old = SessionIn(main, u"S1");
  ASSERT_EQ(old->put_Description(Bstr(u"old").get()), S_OK);
  // The logical name has to take the session before it is removed, so that it holds the old object
  // and not the later one of the same name. The description "old" tells the two apart in the file.
  auto logical = NewLogicalName(u"L1", old.get());
  ASSERT_EQ(main.Sessions()->Remove(Index(u"S1")), S_OK) << Description();
  SessionIn(main, u"S1");
  ASSERT_EQ(main.LogicalNames()->Add(logical.get()), S_OK) << Description();

  const XmlDoc doc = Written();
  ASSERT_TRUE(doc);
  // p1 is the new S1. The old session has no definition earlier in the document that an idref
  // could point to, so it is written out in full inside the logical name and gets a number of its
  // own, p3.
  const std::vector<std::string> expected = {"Sessions/ZelSession id=p1", "LogicalNames/ZelLogicalName id=p2",
                                             "ZelLogicalName/ZelSession id=p3"};
  EXPECT_EQ(IdentitiesOf(doc), expected);
  const xmlNode* written = ChildNamed(ChildNamed(Collection(doc, "LogicalNames"), "ZelLogicalName"), "ZelSession");
  EXPECT_EQ(ChildNames(written), kSessionChildren);
  EXPECT_EQ(Outline(ChildNamed(written, "Description")), "Description=old\n");

  // Read back, the logical name holds a session of its own.
  auto other = OtherStore();
  ASSERT_EQ(DeserializeFrom(other.get(), Work() / "out.xml"), S_OK) << Description();
  auto held = SessionOf(Lookup<IZelLogicalName>(other.LogicalNames().get(), u"L1").get());
  ASSERT_TRUE(held);
  EXPECT_EQ(Read<IZelSession>(held.get(), &IZelSession::get_Description), u"old");
  // Both sessions are named S1, so only the comparison of the objects shows that reading did not
  // join them by name.
  EXPECT_FALSE(SameObject(held.get(), Lookup<IZelSession>(other.Sessions().get(), u"S1").get()));
}

TEST_F(StoreWriterTest, WritesAreIdenticalAndNumberFromOneAfterAFailedWrite) {
  BuildNumberingExample();
  ASSERT_EQ(Serialize(Work() / "first.xml"), S_OK) << Description();
  // The example uses six ids. A counter that went on from the first write would start this file at
  // p7, and the byte comparison would fail.
  ASSERT_EQ(Serialize(Work() / "second.xml"), S_OK) << Description();
  const std::string first = ReadAll(Work() / "first.xml");
  EXPECT_EQ(ReadAll(Work() / "second.xml"), first);

  // A write that fails after the document was built hands out ids too; they do not survive it.
  WriteAll(Work() / "blocker", "x");
  // The folder part of this name is a regular file, so the store cannot be saved there.
  EXPECT_EQ(Serialize(Work() / "blocker" / "store.xml"), E_ZELCONFIG_SERIALIZE_FAILED);
  Description();
  ASSERT_EQ(Serialize(Work() / "third.xml"), S_OK) << Description();
  EXPECT_EQ(ReadAll(Work() / "third.xml"), first);
}

}  // namespace
}  // namespace persistence_testing
