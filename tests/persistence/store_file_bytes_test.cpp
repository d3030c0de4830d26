// The bytes of a saved store file: whatever the values hold and however deep the store nests, the
// file is laid out exactly as the tree formatter lays out the same document, and every value
// reads back as it was. The formatter's layout is the one files have always had.
#include <platform/xml.h>
#include <platform/xml_limits.h>

#include <libxml/tree.h>

#include "persistence/store_file_support.h"

namespace persistence_testing {
namespace {

// Values that each meet a rule of the layout: escaped characters, line ends of every kind, tabs,
// quotes, characters outside ASCII and outside the BMP, markup-like text, blanks and nothing.
const std::u16string kTrickyValues[] = {
    u"",
    u" ",
    u"\n",
    u"\r",
    u"windows\r\nline\r\n",
    u"\ttab\t and \"quotes\" 'too'",
    u" \t\r\n ",
    u"<tag attr=\"v\">a & b</tag>",
    u"&amp; &#13; ]]> <!-- x -->",
    u"\u00E9t\u00E9 \u20AC \u4E2D",
    u"\U0001F600 \U0001D11E",
};

// The formatter's layout of the document the file holds: the file parsed, the blanks of its
// indentation dropped (every text beside an element is indentation: no value sits beside one),
// and the tree formatted again.
std::string LaidOutByTheFormatter(const std::string& text) {
  std::string reason;
  cvplat::xml::Document document = cvplat::xml::Parse(text, &reason);
  EXPECT_TRUE(document) << reason;
  if (!document) return {};
  std::vector<xmlNode*> pending{document.Root()};
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    if (ElementChildren(node).empty()) continue;
    for (xmlNode* child = node->children; child;) {
      xmlNode* next = child->next;
      if (child->type == XML_TEXT_NODE) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
      } else if (child->type == XML_ELEMENT_NODE) {
        pending.push_back(child);
      }
      child = next;
    }
  }
  return cvplat::xml::Format(document);
}

class StoreFileBytesTest : public StoreFileTest {
 protected:
  // An asset for each tricky value, in its description and its resource descriptor; the store's
  // own description holds them all.
  void AddTrickyAssets() {
    std::u16string all;
    for (std::size_t i = 0; i < std::size(kTrickyValues); ++i) {
      auto asset = AssetIn(Main(), AssetName(i).c_str());
      ASSERT_EQ(asset->put_Description(Bstr(kTrickyValues[i]).get()), S_OK);
      ASSERT_EQ(asset->put_IOResourceDescriptor(Bstr(kTrickyValues[i]).get()), S_OK);
      all += kTrickyValues[i];
    }
    ASSERT_EQ(store_->put_Description(Bstr(all).get()), S_OK);
  }
  static std::u16string AssetName(std::size_t i) { return u"A" + cvplat::ToUtf16(std::to_string(i)); }

  // A module whose data components nest structures as deep as a store file goes: the root,
  // SoftwareModules, the module and its DataComponents take four levels, each structure two, the
  // leaf one and its values one more.
  void AddDeepestModule() {
    auto module = ModuleIn(Main(), u"Deep");
    ComPtr<IZelDataComponentCollection> settings;
    ASSERT_EQ(module->get_DataComponents(settings.put()), S_OK);
    auto leaf = Create<IZelString>(CLSID_ZelString);
    ASSERT_EQ(leaf->put_Name(Bstr(u"leaf").get()), S_OK);
    ASSERT_EQ(leaf->put_Value(Bstr(u"a\r\n<b>").get()), S_OK);
    ComPtr<IZelDataComponent> inner = leaf.As<IZelDataComponent>();
    for (std::size_t level = 1; level <= (cvplat::xml::kMaxElementDepth - 6) / 2; ++level) {
      auto structure = Create<IZelStructure>(CLSID_ZelStructure);
      ASSERT_EQ(structure->put_Name(Bstr(cvplat::ToUtf16("S" + std::to_string(level))).get()), S_OK);
      ComPtr<IZelDataComponentCollection> members;
      ASSERT_EQ(structure->get_DataComponents(members.put()), S_OK);
      ASSERT_EQ(members->Add(inner.get()), S_OK) << Description();
      inner = structure.As<IZelDataComponent>();
    }
    ASSERT_EQ(settings->Add(inner.get()), S_OK) << Description();
  }
};

TEST_F(StoreFileBytesTest, TheFileIsLaidOutAsTheFormatterLaysItOut) {
  AddTrickyAssets();
  AddDeepestModule();
  SessionIn(Main(), u"Empty");  // empty values and collections
  const fs::path file = Work() / "store.xml";
  ASSERT_EQ(Serialize(file), S_OK) << Description();
  const std::string saved = ReadAll(file);
  EXPECT_EQ(saved, LaidOutByTheFormatter(saved));
  EXPECT_NE(saved.find("<Sessions>\n    <ZelSession id="), std::string::npos);
  EXPECT_NE(saved.find("<DriverSessions/>\n"), std::string::npos);

  // Read back (which attaches the schema) every value is as it was, and a save of what was read,
  // checked against the schema now, is laid out the same way.
  auto other = OtherStore();
  ASSERT_EQ(DeserializeFrom(other.get(), file), S_OK) << Description();
  for (std::size_t i = 0; i < std::size(kTrickyValues); ++i) {
    SCOPED_TRACE(i);
    auto asset = Lookup<IZelHardwareAsset>(other.Assets().get(), AssetName(i).c_str());
    ASSERT_TRUE(asset);
    Bstr description, descriptor;
    ASSERT_EQ(asset->get_Description(description.put()), S_OK);
    ASSERT_EQ(asset->get_IOResourceDescriptor(descriptor.put()), S_OK);
    EXPECT_TRUE(description.view() == kTrickyValues[i]);
    EXPECT_TRUE(descriptor.view() == kTrickyValues[i]);
  }
  const fs::path again = Work() / "again.xml";
  ASSERT_EQ(SerializeTo(other.get(), again), S_OK) << Description();
  const std::string savedAgain = ReadAll(again);
  EXPECT_EQ(savedAgain, LaidOutByTheFormatter(savedAgain));
  EXPECT_NE(savedAgain.find("<ActualLocation>" + file.string() + "</ActualLocation>"), std::string::npos);
}

class SchemaCheckedSaveTest : public StoreFileTest {
 protected:
  void ConfigureRegistry() override {
    WriteSchema(kFixedDescriptionSchema);
    UseDataFolder(nullptr);
  }
};

// The file a save makes is checked against the schema before it replaces the old one; a refusal
// is told by the schema's reason, without a line of the temporary file, which is gone.
TEST_F(SchemaCheckedSaveTest, ARefusedFileIsToldByTheSchemasReasonAlone) {
  const fs::path file = Work() / "store.xml";
  WriteAll(file, "<ZelConfigStore><Description>Fixed</Description></ZelConfigStore>");
  ASSERT_EQ(Deserialize(file), S_OK) << Description();
  ASSERT_EQ(store_->put_Description(Bstr(u"Other").get()), S_OK);
  EXPECT_EQ(Serialize(file), E_ZELCONFIG_SERIALIZE_FAILED);
  EXPECT_EQ(Description(),
            Wrapped(u"Serialize",
                    StoreFailure(u"Serialize", u"Element 'Description': [facet 'enumeration'] The value 'Other' is "
                                               u"not an element of the set {'Fixed'}.")));
  EXPECT_EQ(ReadAll(file), "<ZelConfigStore><Description>Fixed</Description></ZelConfigStore>");
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"store.xml"});
}

}  // namespace
}  // namespace persistence_testing
