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

  // The stream's verdict, and each piece as "name@line attributes:children" (an opened element
  // ends in "+" instead), a dot for each level, children being the piece's child elements with
  // their text, and its text nodes quoted.
  std::string StreamVerdict(const std::string& path, std::vector<std::string>* pieces,
                            xml::StreamReader::Opens opens = {}) {
    return Streamed(path, schema_.get(), pieces, std::move(opens));
  }
  static std::string Streamed(const std::string& path, const xml::Schema* schema, std::vector<std::string>* pieces,
                              xml::StreamReader::Opens opens = {}) {
    std::string reason;
    auto reader = xml::StreamReader::Open(path, schema, &reason, std::move(opens));
    if (!reader) return reason;
    xml::StreamReader::Piece piece;
    while (reader->Next(&piece)) pieces->push_back(Described(piece));
    return reader->Reason();
  }

  static std::string Described(const xml::StreamReader::Piece& piece) {
    std::string described = std::string(piece.depth, '.') + reinterpret_cast<const char*>(piece.node->name) + "@" +
                            std::to_string(xmlGetLineNo(piece.node));
    for (const xmlAttr* attribute = piece.node->properties; attribute; attribute = attribute->next) {
      xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
      described += std::string(" ") + reinterpret_cast<const char*>(attribute->name) + "=" +
                   reinterpret_cast<const char*>(value);
      xmlFree(value);
    }
    described += piece.opened ? "+" : ":";
    for (const _xmlNode* child = piece.node->children; child; child = child->next) {
      if (child->type == XML_ELEMENT_NODE) {
        described += reinterpret_cast<const char*>(child->name);
        xmlChar* text = xmlNodeGetContent(child);
        described += "[" + std::string(reinterpret_cast<const char*>(text)) + "]";
        xmlFree(text);
      } else if (child->type == XML_TEXT_NODE) {
        described += "'" + std::string(reinterpret_cast<const char*>(child->content)) + "'";
      } else {
        described += "?";
      }
    }
    return described;
  }

  // Enough items that the file runs over several 64 KiB pieces, so that a fault after them is met
  // late in the read.
  static std::string ManyItems() {
    std::string items;
    for (int i = 0; i < 8000; ++i) items += "  <item><v>" + std::to_string(i) + "</v></item>\n";
    return items;
  }
  // Opens more elements than the reader lets a file nest.
  static std::string TooDeep() {
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<v>";
    return deep;
  }

  fs::path folder_;
  std::unique_ptr<xml::Schema> schema_;
};

TEST_F(XmlStream, HandsEachItemWholeWithItsLines) {
  const std::string path = (folder_ / "good.xml").string();
  WriteAll(path, "<store>\n  <item id=\"a\">\n    <v>1</v>\n  </item>\n  <!-- c -->\n  <item><v>2</v><v>3</v></item>\n</store>\n");
  std::vector<std::string> pieces;
  EXPECT_EQ(StreamVerdict(path, &pieces), "");
  EXPECT_EQ(pieces, (std::vector<std::string>{"store@1+", ".item@2 id=a:v[1]", ".item@6:v[2]v[3]"}));
}

// Indentation between elements is left out of a piece, but the text of a value stays exactly,
// however the parser hands it over: blanks alone, around a comment, as CDATA, as references.
TEST_F(XmlStream, KeepsTheTextOfValuesExactly) {
  struct Case {
    const char* what;
    const char* value;
    const char* piece;
  } const cases[] = {
      {"plain", "<v>7</v>", ".item@2:v[7]"},
      {"blanks around text, line ends", "<v>  7\r\n\t</v>", ".item@2:v[  7\n\t]"},
      {"CDATA", "<v><![CDATA[ 7]]></v>", ".item@2:v[ 7]"},
      {"CDATA beside text", "<v>1<![CDATA[2]]>3</v>", ".item@2:v[123]"},
      {"character references", "<v>&#32;7&#x20;</v>", ".item@2:v[ 7 ]"},
      {"a comment inside", "<v> 7<!-- c --> </v>", ".item@2:v[ 7 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (folder_ / "value.xml").string();
    WriteAll(path, std::string("<store>\n  <item>\n    ") + c.value + "\n  </item>\n</store>\n");
    std::vector<std::string> pieces;
    EXPECT_EQ(Streamed(path, nullptr, &pieces), "");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1], c.piece);
  }
}

// Blanks alone in an element that holds no element are its value, long runs too; blanks beside
// elements are not.
TEST_F(XmlStream, KeepsAValueOfBlanksOnly) {
  const std::string path = (folder_ / "blank.xml").string();
  const std::string longRun(1000, ' ');
  WriteAll(path, "<other>\n  <a>  </a>\n  <b>" + longRun + "</b>\n  <c><d>\t</d>\n</c>\n</other>\n");
  std::vector<std::string> pieces;
  EXPECT_EQ(Streamed(path, nullptr, &pieces), "");
  EXPECT_EQ(pieces, (std::vector<std::string>{"other@1+", ".a@2:'  '", ".b@3:'" + longRun + "'", ".c@4:d[\t]"}));
}

// The elements `opens` names come with their attributes only, their children as pieces of their
// own; text and comments directly in an opened element are not pieces.
TEST_F(XmlStream, OpensTheElementsItIsAskedTo) {
  const std::string path = (folder_ / "opened.xml").string();
  WriteAll(path, "<store>\n  <item id=\"a\">\n    <v>1</v> <!-- c --> x\n    <v>2</v>\n  </item>\n  <item><v>3</v></item>\n</store>\n");
  std::vector<std::string> pieces;
  std::vector<std::string> asked;
  const std::string verdict = StreamVerdict(path, &pieces, [&](int depth, std::string_view name) {
    asked.push_back(std::to_string(depth) + std::string(name));
    return asked.size() == 1;
  });
  // Asked for the children of opened elements only: the first item's values, not the second's.
  EXPECT_EQ(asked, (std::vector<std::string>{"1item", "2v", "2v", "1item"}));
  // The text in the first item is not valid, and is told: the schema sees what the pieces leave out.
  EXPECT_EQ(verdict, TreeVerdict(path));
  EXPECT_EQ(verdict.substr(0, 8), "line 2: ");
  pieces.clear();
  EXPECT_EQ(Streamed(path, nullptr, &pieces, [](int depth, std::string_view) { return depth == 1; }), "");
  EXPECT_EQ(pieces, (std::vector<std::string>{"store@1+", ".item@2 id=a+", "..v@3:'1'", "..v@4:'2'", ".item@6+",
                                              "..v@6:'3'"}));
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
      // Told at the line of the element's start tag, wherever in the element the schema finds it.
      {"text in element-only content over lines", "<store>\n  <item>\n\n   x\n\n    <v>1</v>\n  </item>\n</store>"},
      {"a bad value over lines", "<store>\n  <item>\n    <v>\n      x\n    </v>\n  </item>\n</store>"},
      {"a missing child told at the end", "<store>\n  <item id=\"a\">\n\n  </item>\n</store>"},
      {"a start tag over lines", "<store>\n  <item\n    id=\"a\"\n    x=\"b\">\n    <v>1</v>\n  </item>\n</store>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (folder_ / "case.xml").string();
    WriteAll(path, c.text);
    std::vector<std::string> pieces;
    const std::string expected = TreeVerdict(path);
    EXPECT_FALSE(expected.empty());
    const std::string streamed = StreamVerdict(path, &pieces);
    // A document type declaration is located at its start; the tree reader's column lies inside it.
    if (std::string(c.what) == "document type") {
      EXPECT_EQ(streamed.substr(streamed.find(':')), expected.substr(expected.find(':')));
      EXPECT_EQ(streamed.substr(0, 7), expected.substr(0, 7));
    } else {
      EXPECT_EQ(streamed, expected);
    }
  }
}

// The checks before parsing are made on each chunk before the parser sees it, yet a refusal far
// into the file still outweighs an error the parser or the schema found before it, as when the
// whole file was checked first.
TEST_F(XmlStream, ARefusalLateInTheFileOutweighsEarlierErrors) {
  const std::string items = ManyItems();
  const std::string deep = TooDeep();
  struct Case {
    const char* what;
    std::string text;
  } const cases[] = {
      {"a schema error, then a NUL byte", "<store>\n  <other/>\n" + items + std::string("  <item><v>1\0</v></item>\n</store>\n", 33)},
      {"a parse error, then too deep", "<store>\n  <item><v>1</w></item>\n" + items + "  <item>" + deep + "\n</store>\n"},
      {"fine, then too many attributes", "<store>\n" + items + "  <item a='1' b='2' c='3' d='4' e='5' f='6' g='7' h='8' i='9'><v>1</v></item>\n</store>\n"},
      {"a schema error, then '<!' that opens nothing", "<store>\n  <other/>\n" + items + "  <!x>\n</store>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (folder_ / "late.xml").string();
    WriteAll(path, c.text);
    std::vector<std::string> pieces;
    const std::string expected = TreeVerdict(path);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(StreamVerdict(path, &pieces), expected);
    // The walk failing part way reads on to the same verdict.
    std::string reason;
    auto reader = xml::StreamReader::Open(path, schema_.get(), &reason);
    ASSERT_NE(reader, nullptr) << reason;
    xml::StreamReader::Piece piece;
    reader->Next(&piece);
    EXPECT_FALSE(reader->ReadToEnd());
    EXPECT_EQ(reader->Reason(), expected);
  }
}

TEST_F(XmlStream, ReadToEndFindsAnErrorAfterWhatWasRead) {
  const std::string path = (folder_ / "late.xml").string();
  // The parser reads ahead of the walk by a chunk, and finds errors there: the bad item stands
  // well after the first chunk.
  std::string text = "<store>\n  <item><v>1</v></item>\n";
  for (int i = 0; i < 20000; ++i) text += "  <item><v>2</v></item>\n";
  WriteAll(path, text + "  <item><v>z</v></item>\n</store>\n");
  std::string reason;
  auto reader = xml::StreamReader::Open(path, schema_.get(), &reason);
  ASSERT_NE(reader, nullptr) << reason;
  xml::StreamReader::Piece piece;
  ASSERT_TRUE(reader->Next(&piece));  // the root
  ASSERT_TRUE(reader->Next(&piece));  // the first item is fine
  EXPECT_EQ(Described(piece), ".item@2:v[1]");
  EXPECT_FALSE(reader->ReadToEnd());
  EXPECT_EQ(reader->Reason(), TreeVerdict(path));
}

}  // namespace

// A writer's check of its own bytes as they go vouches for a document exactly when the reader
// reads it to its end, however the bytes are cut into pieces; in doubt it does not vouch.
TEST_F(XmlStream, TheCheckOfAWrittenStreamVouchesOnlyForWhatTheReaderReads) {
  const std::string items = ManyItems();
  const std::string deep = TooDeep();
  struct Case {
    const char* what;
    std::string text;
  } const cases[] = {
      {"fine", "<store>\n  <item id=\"a\"><v>1</v><v>2</v></item>\n</store>\n"},
      {"fine and long", "<store>\n" + items + "</store>\n"},
      {"fine, with a declaration, comments, an instruction and CDATA",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c -->\r\n<store><?pi x?>"
       "<item><v><![CDATA[7]]></v></item></store>"},
      {"empty", ""},
      {"not well-formed", "<store>\n  <item><v>1</v></itm>\n</store>"},
      {"unclosed", "<store>\n  <item><v>1</v></item>\n"},
      {"document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE store [<!ENTITY e \"x\">]>\n<store/>"},
      {"NUL byte late", "<store>\n" + items + std::string("  <item><v>1\0</v></item>\n</store>\n", 34)},
      {"a schema error late", "<store>\n" + items + "  <item><v>x</v></item>\n</store>\n"},
      {"wrong root", "<other/>"},
      {"too deep", "<store>\n  <item>" + deep + "\n</store>\n"},
      {"too many attributes", "<store>\n  <item a='1' b='2' c='3' d='4' e='5' f='6' g='7' h='8' i='9'><v>1</v></item>\n</store>\n"},
      {"'<!' that opens nothing", "<store>\n  <!x>\n</store>\n"},
  };
  const std::string path = (folder_ / "written.xml").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(path, c.text);
    std::vector<std::string> pieces;
    const bool read = StreamVerdict(path, &pieces).empty();
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{64 * 1024}}) {
      SCOPED_TRACE(piece);
      xml::StreamCheck check(*schema_);
      for (std::size_t at = 0; at < c.text.size(); at += piece) check.Take(std::string_view(c.text).substr(at, piece));
      EXPECT_EQ(check.Vouches(), read);
    }
  }
}
