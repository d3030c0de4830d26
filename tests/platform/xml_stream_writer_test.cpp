// The streaming writer against the formatter: a document written element by element must come out
// byte for byte as Format lays out the same document built as a tree, whatever its text,
// attributes, namespaces and depth; and a sink that gives up stops the writing.
#include <gtest/gtest.h>
#include <platform/xml.h>
#include <platform/xml_writer.h>

#include <string>
#include <utility>
#include <vector>

namespace {

namespace xml = cvplat::xml;

// A document to write both ways.
struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> namespaces;
  std::vector<std::pair<std::string, std::string>> attributes;
  bool textOnly = false;  // an element whose whole content is text (none when empty)
  std::string text;
  std::vector<Element> children;
};

Element Text(std::string name, std::string text) {
  Element element;
  element.name = std::move(name);
  element.textOnly = true;
  element.text = std::move(text);
  return element;
}

Element Parent(std::string name, std::vector<Element> children) {
  Element element;
  element.name = std::move(name);
  element.children = std::move(children);
  return element;
}

void Build(xml::Document& document, _xmlNode* parent, const Element& element) {
  if (element.textOnly) {
    document.AppendTextElement(parent, element.name, element.text);
    return;
  }
  _xmlNode* node = document.AppendElement(parent, element.name);
  for (const auto& [prefix, uri] : element.namespaces) xml::Document::DeclareNamespace(node, prefix, uri);
  for (const auto& [name, value] : element.attributes) xml::Document::SetAttribute(node, name, value);
  for (const Element& child : element.children) Build(document, node, child);
}

std::string Formatted(const Element& root) {
  xml::Document document;
  Build(document, nullptr, root);
  return xml::Format(document);
}

class StringSink final : public xml::ByteSink {
 public:
  bool Write(std::string_view bytes) override {
    ++writes;
    if (refuseAfter >= 0 && writes > refuseAfter) return false;
    text.append(bytes);
    return true;
  }
  std::string text;
  int writes = 0;
  int refuseAfter = -1;  // writes taken before the sink refuses; below zero, never
};

void Stream(xml::OpenElement& parent, const Element& element) {
  if (element.textOnly) {
    parent.TextChild(element.name, element.text);
    return;
  }
  xml::OpenElement node = parent.Child(element.name);
  for (const auto& [prefix, uri] : element.namespaces) node.DeclareNamespace(prefix, uri);
  for (const auto& [name, value] : element.attributes) node.Attribute(name, value);
  for (const Element& child : element.children) Stream(node, child);
}

std::string Streamed(const Element& root) {
  StringSink sink;
  xml::StreamWriter writer(sink);
  {
    xml::OpenElement document = writer.Document();
    Stream(document, root);
  }
  EXPECT_TRUE(writer.Finish());
  return sink.text;
}

std::string Printable(const std::string& text) {
  std::string shown;
  for (const char c : text.substr(0, 200)) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      shown += c;
    }
  }
  return shown;
}

// Values that each need a rule of the formatter: the characters it escapes in text or in
// attributes, line ends of every kind, characters outside ASCII and outside the BMP, markup-like
// text, and text that is only blanks or nothing.
const std::vector<std::string> kTrickyValues = {
    "",
    "plain",
    " ",
    "  two  blanks  ",
    "\n",
    "line\nbreak",
    "\r",
    "windows\r\nline\r\n",
    "\n\r",
    "\ttab\t",
    " \t\r\n ",
    "<tag>",
    "a & b",
    "&amp; &#13; &lt;",
    "\"double\" 'single'",
    "]]>",
    "<![CDATA[x]]>",
    "<!-- not a comment -->",
    "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",          // été €
    "\xF0\x9F\x98\x80 x \xE4\xB8\xAD",         // U+1F600, CJK
    "\xF0\x9D\x84\x9E",                        // U+1D11E
    "\xEF\xBB\xBF" "after a BOM character",
};

TEST(XmlStreamWriter, WritesTextAndAttributesAsTheFormatterDoes) {
  for (const std::string& value : kTrickyValues) {
    SCOPED_TRACE("value \"" + Printable(value) + "\"");
    Element root = Parent("store", {Text("v", value), Text("empty", ""), Parent("after", {})});
    root.attributes = {{"a", value}, {"id", "p1"}};
    root.children[2].attributes = {{"b", value}};
    const std::string expected = Formatted(root);
    EXPECT_EQ(Streamed(root), expected) << "expected " << Printable(expected);
  }
}

TEST(XmlStreamWriter, QuotesNamespaceNamesAsTheFormatterDoes) {
  for (const std::string uri : {"urn:schemas-microsoft-com:datatypes", "a\"b", "a'b", "a\"b'c", "x<&>y", ""}) {
    SCOPED_TRACE(uri);
    Element root = Parent("ZelConfigStore", {Text("Name", "x")});
    root.namespaces = {{"dt", uri}, {"other", "urn:other"}};
    root.attributes = {{"id", "p1"}};
    EXPECT_EQ(Streamed(root), Formatted(root));
  }
}

// The formatter indents two blanks a level up to level 30 and no further; the chain goes past
// the store file's depth limit, with an empty element, a text element and a sibling at the bottom.
TEST(XmlStreamWriter, IndentsAsTheFormatterDoesAtEveryDepth) {
  for (const std::size_t depth : {1, 2, 29, 30, 31, 32, 60, 256, 300}) {
    SCOPED_TRACE(depth);
    Element root = Parent("leaf", {Parent("empty", {}), Text("v", "x"), Text("w", "")});
    for (std::size_t level = 1; level < depth; ++level) {
      root = Parent("L" + std::to_string(level), {std::move(root), Parent("sibling", {Text("s", "y")})});
    }
    const std::string expected = Formatted(root);
    EXPECT_EQ(Streamed(root), expected);
  }
}

// Long values cross the writer's buffer anywhere, escapes included.
TEST(XmlStreamWriter, LongValuesCrossTheBufferUnchanged) {
  std::string value;
  while (value.size() < 3 * xml::StreamWriter::kBufferBytes) value += "abc<&>\r\xC3\xA9\xF0\x9F\x98\x80 \"x\"\n";
  Element root = Parent("store", {Text("v", value), Text("w", value.substr(1))});
  root.attributes = {{"a", value}};
  EXPECT_EQ(Streamed(root), Formatted(root));
}

// A sink that gives up is not asked again, and Finish tells the document is not whole.
TEST(XmlStreamWriter, ASinkThatRefusesStopsTheWriting) {
  const std::string value(xml::StreamWriter::kBufferBytes, 'x');
  StringSink sink;
  sink.refuseAfter = 1;
  xml::StreamWriter writer(sink);
  {
    xml::OpenElement document = writer.Document();
    xml::OpenElement root = document.Child("store");
    for (int i = 0; i < 5; ++i) root.TextChild("v", value);
  }
  EXPECT_FALSE(writer.Finish());
  EXPECT_EQ(sink.writes, 2);
  EXPECT_EQ(sink.text.size(), xml::StreamWriter::kBufferBytes);
}

// The counting sink passes bytes on up to its limit; past it, it only counts them.
TEST(XmlStreamWriter, CountingSinkStopsPassingBytesOnPastItsLimit) {
  StringSink next;
  xml::CountingSink counted(next, 10);
  EXPECT_TRUE(counted.Write("0123456"));
  EXPECT_TRUE(counted.Write("789"));
  EXPECT_FALSE(counted.Over());
  EXPECT_TRUE(counted.Write("a"));
  EXPECT_TRUE(counted.Write("bcdef"));
  EXPECT_TRUE(counted.Over());
  EXPECT_EQ(counted.Count(), 16u);
  EXPECT_EQ(next.text, "0123456789");
}

}  // namespace
