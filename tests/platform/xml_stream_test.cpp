// Reading a document as a stream: the same document, the same refusals and the same first error
// (with its line) as reading the whole tree and then checking it against the schema.
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <platform/xml.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_text.h"

namespace {

namespace xml = cvplat::xml;
namespace fs = std::filesystem;
using testing_support::WriteAll;

constexpr const char* kSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="store">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="item" minOccurs="0" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence><xs:element name="v" type="xs:int" maxOccurs="unbounded"/></xs:sequence>
            <xs:attribute name="id" type="xs:string"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

class XmlStream : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-stream-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    WriteAll(folder_ / "store.xsd", kSchema);
    std::string reason;
    schema_ = xml::Schema::Load((folder_ / "store.xsd").string(), &reason);
    ASSERT_NE(schema_, nullptr) << reason;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The tree reader's verdict: its reason, or the schema's; empty when the document is fine.
  std::string TreeVerdict(const std::string& path) {
    std::string reason;
    const xml::Document document = xml::Load(path, &reason);
    if (document) schema_->Validate(document, &reason);
    return reason;
  }

  // The stream's verdict, and each child of the root as "name@line:children".
  std::string StreamVerdict(const std::string& path, std::vector<std::string>* items) {
    std::string reason;
    auto reader = xml::StreamReader::Open(path, schema_.get(), &reason);
    if (!reader) return reason;
    while (reader->Next()) {
      if (reader->Depth() != 1 || !reader->AtElementStart()) continue;
      const _xmlNode* item = reader->Expand();
      if (!item) break;
      std::string described = reinterpret_cast<const char*>(item->name) + std::string("@") +
                              std::to_string(xmlGetLineNo(item)) + ":";
      for (const _xmlNode* child = item->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) described += reinterpret_cast<const char*>(child->name);
      items->push_back(described);
      if (!reader->Skip() || reader->Depth() != 1) {
        // Skip lands on the next sibling (or the root's end): look at it as the loop would.
        if (reader->Failed()) break;
      }
    }
    return reader->Reason();
  }

  fs::path folder_;
  std::unique_ptr<xml::Schema> schema_;
};

TEST_F(XmlStream, ExpandsEachItemWithItsLines) {
  const std::string path = (folder_ / "good.xml").string();
  WriteAll(path, "<store>\n  <item id=\"a\">\n    <v>1</v>\n  </item>\n  <!-- c -->\n  <item><v>2</v><v>3</v></item>\n</store>\n");
  std::vector<std::string> items;
  EXPECT_EQ(StreamVerdict(path, &items), "");
  EXPECT_EQ(items, (std::vector<std::string>{"item@2:v", "item@6:vv"}));
}

TEST_F(XmlStream, RefusesAndFailsAsTheTreeReaderAndTheSchemaDo) {
  struct Case {
    const char* what;
    std::string text;
  } const cases[] = {
      {"not well-formed", "<store>\n  <item><v>1</v></itm>\n</store>"},
      {"unclosed", "<store>\n  <item><v>1</v></item>\n"},
      {"empty", ""},
      {"document type", "<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE store [<!ENTITY e \"x\">]>\n<store/>"},
      {"NUL byte", std::string("<store>\0</store>", 16)},
      {"unexpected element", "<store>\n  <item><v>1</v></item>\n  <other/>\n</store>"},
      {"bad value late", "<store>\n  <item><v>1</v></item>\n  <item>\n    <v>x</v>\n  </item>\n</store>"},
      {"wrong root", "<other/>"},
      {"missing child", "<store>\n  <item id=\"a\"/>\n</store>"},
      {"schema error, then not well-formed", "<store>\n  <other/>\n  <item><v>1</v></itm>\n</store>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (folder_ / "case.xml").string();
    WriteAll(path, c.text);
    std::vector<std::string> items;
    const std::string expected = TreeVerdict(path);
    EXPECT_FALSE(expected.empty());
    const std::string streamed = StreamVerdict(path, &items);
    // A document type declaration is located at its start; the tree reader's column lies inside it.
    if (std::string(c.what) == "document type") {
      EXPECT_EQ(streamed.substr(streamed.find(':')), expected.substr(expected.find(':')));
      EXPECT_EQ(streamed.substr(0, 7), expected.substr(0, 7));
    } else {
      EXPECT_EQ(streamed, expected);
    }
  }
}

TEST_F(XmlStream, ReadToEndFindsAnErrorAfterWhatWasRead) {
  const std::string path = (folder_ / "late.xml").string();
  // The parser reads ahead of the reader by a few kilobytes, and finds errors there: the bad
  // item stands well after the first.
  std::string text = "<store>\n  <item><v>1</v></item>\n";
  for (int i = 0; i < 2000; ++i) text += "  <item><v>2</v></item>\n";
  WriteAll(path, text + "  <item><v>z</v></item>\n</store>\n");
  std::string reason;
  auto reader = xml::StreamReader::Open(path, schema_.get(), &reason);
  ASSERT_NE(reader, nullptr) << reason;
  while (reader->Next() && !(reader->Depth() == 1 && reader->AtElementStart())) {
  }
  ASSERT_NE(reader->Expand(), nullptr);  // the first item is fine
  EXPECT_FALSE(reader->ReadToEnd());
  EXPECT_EQ(reader->Reason(), TreeVerdict(path));
}

}  // namespace
