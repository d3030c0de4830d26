/*
 * Exercises the XML layer from both ends: documents are built in memory or parsed from text,
 * written out by Format, checked against a schema and saved to disk. Formatted text is judged
 * twice, once by the small readers ElementText and AttributeText, which do not use the parser, and
 * once by parsing it again and formatting the result. Refusals are checked through the reason
 * string, mostly by its start, its end or a part of it. Tests that touch the disk work in a
 * temporary folder made before the test and removed after it, and the schema fixture adds a loaded
 * schema to that folder.
 */
#include <gtest/gtest.h>
#include <platform/xml.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// With libxml2's headers on the include path the parsed nodes are also checked directly.
#if __has_include(<libxml/tree.h>)
#include <libxml/tree.h>
// Turns on the node checks in TextElementValuesRoundTripExactly. Without the headers that test
// still compares the formatted text, and the other tests pass node pointers around without looking
// inside them.
#define CORVANE_XML_TEST_READS_NODES 1
#endif

#include "support/file_text.h"

namespace {

namespace xml = cvplat::xml;
namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::WriteAll;

// Checks on texts that print the whole text when they fail.
testing::AssertionResult StartsWith(const std::string& text, const std::string& prefix) {
  // compare cuts the count down to the length of text, so a text shorter than the prefix is just
  // unequal. An empty prefix matches any text, which the case tables use where no start is fixed.
  if (text.compare(0, prefix.size(), prefix) == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << testing::PrintToString(text) << " does not start with "
                                     << testing::PrintToString(prefix);
}
testing::AssertionResult EndsWith(const std::string& text, const std::string& suffix) {
  // The size test has to come first: for a shorter text the subtraction would wrap around and
  // compare would throw for a position past the end.
  if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << testing::PrintToString(text) << " does not end with "
                                     << testing::PrintToString(suffix);
}
testing::AssertionResult Contains(const std::string& text, const std::string& part) {
  // An empty part is found at position 0, so a case that lists an empty part accepts any reason
  // here.
  if (text.find(part) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << testing::PrintToString(text) << " does not contain "
                                     << testing::PrintToString(part);
}

// ---- Helpers -------------------------------------------------------------------------------

std::string Utf8(unsigned long code) {
  // Expects a code point of at most 0x10FFFF. The lead byte says how many bytes follow, and each
  // following byte carries six bits under the mark 0x80.
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // 0xE4 gives C0 | 3 = C3 and then 80 | 24 = A4.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // 0x20AC gives E0 | 2 = E2, then 80 | 02 = 82, then 80 | 2C = AC.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // 0x1D11E gives F0 | 0 = F0, then 80 | 1D = 9D, 80 | 04 = 84 and 80 | 1E = 9E.
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// Reads escaped character data the way any XML reader must: line ends become line feeds (and,
// in an attribute, white space becomes a blank) before references are replaced. So a carriage
// return that was written as itself does not come back.
std::string Unescaped(std::string_view raw, bool attribute) {
  // Works in one pass and never looks again at what a reference produced, so an escaped ampersand
  // followed by "lt;" comes out as the four characters "&lt;" and not as a less-than sign.
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\r') {
      // Steps over the line feed of a CR LF pair so that the pair yields one line feed, not two.
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      c = '\n';
    }
    // Runs after the line-end step, so a raw carriage return in an attribute ends up as a blank
    // too: CR LF between a and b reads as "a b".
    if (attribute && (c == '\n' || c == '\t')) c = ' ';
    if (c != '&') {
      out += c;
      continue;
    }
    const std::size_t end = raw.find(';', i);
    // Malformed input gives a marker text instead of an exception. The caller's comparison then
    // fails and prints the marker.
    if (end == std::string_view::npos) return "<unterminated reference>";
    const std::string ref(raw.substr(i + 1, end - i - 1));
    // Leaves i on the semicolon; the loop's own increment moves past it.
    i = end;
    // The hexadecimal form must be tried before the decimal one, because both start with '#'. For
    // "#13" the decimal branch converts "13" and yields a carriage return; "#x1D11E" is converted
    // from "1D11E" in base 16.
    if (ref == "lt") out += '<';
    else if (ref == "gt") out += '>';
    else if (ref == "amp") out += '&';
    else if (ref == "quot") out += '"';
    else if (ref == "apos") out += '\'';
    else if (ref.size() > 2 && ref[0] == '#' && ref[1] == 'x') out += Utf8(std::stoul(ref.substr(2), nullptr, 16));
    else if (ref.size() > 1 && ref[0] == '#') out += Utf8(std::stoul(ref.substr(1), nullptr, 10));
    else return "<unknown reference " + ref + ">";
  }
  return out;
}

// The value of the first element called name in formatted text; "<no element>" when absent.
std::string ElementText(const std::string& formatted, const std::string& name) {
  // Looks for the start tag without attributes, so an element that carries attributes is not found
  // by this helper.
  const std::size_t open = formatted.find("<" + name + ">");
  const std::size_t empty = formatted.find("<" + name + "/>");
  // The short form counts as an empty value, but only when it stands before the first full start
  // tag; otherwise the full element is the first one.
  if (empty != std::string::npos && (open == std::string::npos || empty < open)) return "";
  if (open == std::string::npos) return "<no element>";
  // The 2 covers the angle brackets: for the name "v" the value starts 3 characters after the tag
  // does.
  const std::size_t begin = open + name.size() + 2;
  const std::size_t close = formatted.find("</" + name + ">", begin);
  if (close == std::string::npos) return "<no element>";
  return Unescaped(std::string_view(formatted).substr(begin, close - begin), false);
}

// The value of the first attribute called name in formatted text; "<no attribute>" when absent.
std::string AttributeText(const std::string& formatted, const std::string& name) {
  // The leading blank keeps a name from matching the tail of a longer one: looking for "a" does
  // not stop at "data".
  const std::size_t at = formatted.find(" " + name + "=\"");
  if (at == std::string::npos) return "<no attribute>";
  const std::size_t begin = at + name.size() + 3;
  // Takes the next double quote as the end of the value. A quote inside the value therefore has to
  // be written as a reference, or the text comes back cut short and the comparison fails.
  const std::size_t close = formatted.find('"', begin);
  if (close == std::string::npos) return "<no attribute>";
  return Unescaped(std::string_view(formatted).substr(begin, close - begin), true);
}

std::string Printable(std::string_view text) { return testing::PrintToString(std::string(text)); }

// A set makes the result independent of the order in which the directory is read. Hidden names are
// included, so a temporary file left behind by a save shows up whatever it is called.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  // The failure value cannot equal a real result, since those are masked to at most 07777.
  if (stat(path.c_str(), &info) != 0) return static_cast<mode_t>(-1);
  // Drops the file type bits, leaving the permissions together with the set-id and sticky bits.
  return info.st_mode & 07777;
}

// A fresh folder of the test's own.
class XmlFiles : public testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array: mkdtemp replaces the six X characters in place, and folder_ takes
    // the finished name from it.
    char pattern[] = "/tmp/corvane-xml-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // TearDown deletes this path with everything below it, so it must keep naming the folder that
  // mkdtemp made.
  fs::path folder_;
};

// ---- Writing documents ---------------------------------------------------------------------

TEST(XmlFormat, IndentsElementsAndWritesNoDeclaration) {
  xml::Document document;
  // A null parent makes the element the root of the document; the later calls hang their elements
  // below the node returned here.
  _xmlNode* root = document.AppendElement(nullptr, "store");
  xml::Document::SetAttribute(root, "version", "1.6");
  _xmlNode* modules = document.AppendElement(root, "modules");
  _xmlNode* module = document.AppendElement(modules, "module");
  xml::Document::SetAttribute(module, "name", "first");
  // The blanks at both ends belong to the value. The expected text below indents around the
  // element but adds nothing inside it.
  document.AppendTextElement(module, "path", "  a b  ");
  // An empty value is written in the same short form as an element made without any text, as the
  // last element here shows.
  document.AppendTextElement(module, "prefix", "");
  document.AppendElement(root, "empty");
  EXPECT_EQ(document.Root(), root);
  EXPECT_EQ(xml::Format(document),
            "<store version=\"1.6\">\n"
            "  <modules>\n"
            "    <module name=\"first\">\n"
            "      <path>  a b  </path>\n"
            "      <prefix/>\n"
            "    </module>\n"
            "  </modules>\n"
            "  <empty/>\n"
            "</store>\n");
}

TEST(XmlFormat, SettingAnAttributeAgainReplacesItsValue) {
  xml::Document document;
  _xmlNode* root = document.AppendElement(nullptr, "store");
  xml::Document::SetAttribute(root, "name", "old");
  // The value is plain text, not markup, so its ampersand is escaped once more and "&amp;" is
  // written as "&amp;amp;". The old value must be gone, not joined by a second attribute of the
  // same name.
  xml::Document::SetAttribute(root, "name", "&amp;");
  EXPECT_EQ(xml::Format(document), "<store name=\"&amp;amp;\"/>\n");
}

TEST(XmlFormat, EscapesMarkupCharactersInText) {
  xml::Document document;
  // With a null parent the text element itself is the root. The closing angle bracket is escaped
  // as well, and text that already looks like a reference is not taken for one.
  document.AppendTextElement(nullptr, "v", "a & b <c> &amp;");
  EXPECT_EQ(xml::Format(document), "<v>a &amp; b &lt;c&gt; &amp;amp;</v>\n");
}

// Every value of a text-only element is written so that a reader gets exactly that value, and
// reading the written text back gives the same value and the same text again.
TEST(XmlFormat, TextElementValuesRoundTripExactly) {
  // The list mixes what a reader would change or misread if it were written as is: carriage
  // returns, blanks at the ends, values of white space alone, markup characters, texts that look
  // like markup, and characters of two, three and four UTF-8 bytes.
  const std::string values[] = {
      "",
      "plain",
      " leading",
      "trailing ",
      "  both  ",
      " ",
      "   ",
      "\t",
      "\ttab\t",
      "\n",
      "line one\nline two",
      "\n  looks like indentation\n",
      "\r",
      "a\rb",
      "\r\n",
      "windows\r\nline\r\n",
      "\n\r",
      " \t\r\n ",
      "<tag>",
      "a & b",
      "]]>",
      "\"double\" 'single'",
      "&amp; &#13; &lt;",
      "<![CDATA[x]]>",
      "<!-- not a comment -->",
      "\xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC",  // äöü €
      "\xF0\x9D\x84\x9E",                        // U+1D11E, outside the BMP
      "\xF0\x9F\x98\x80 x \xE4\xB8\xAD",         // U+1F600, CJK
      "\xEF\xBB\xBF" "after a BOM character",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE("value " + Printable(value));
    xml::Document document;
    _xmlNode* root = document.AppendElement(nullptr, "store");
    document.AppendTextElement(root, "v", value);
    // A sibling after the value shows whether the value disturbs the indentation of what follows.
    // The check on the end of the text below relies on it.
    document.AppendElement(root, "after");
    const std::string formatted = xml::Format(document);

    EXPECT_EQ(ElementText(formatted, "v"), value) << "written as " << Printable(formatted);
    // A raw carriage return would be read back as a line feed, turning "a\rb" into "a\nb".
    EXPECT_EQ(formatted.find('\r'), std::string::npos) << "a carriage return must be written as a reference";
    // ElementText returns an empty string for both spellings of an empty element, so this check is
    // the one that pins the short form.
    if (value.empty()) {
      EXPECT_TRUE(Contains(formatted, "  <v/>\n"));
    }
    // Non-ASCII characters are written as UTF-8, not as character references.
    if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      // Searching for the raw value works because the non-ASCII values in the list hold no
      // character that needs escaping.
      EXPECT_TRUE(Contains(formatted, value));
    }
    EXPECT_TRUE(EndsWith(formatted, "  <after/>\n</store>\n"));

    std::string reason;
    const xml::Document parsed = xml::Parse(formatted, &reason);
    ASSERT_TRUE(parsed) << reason;
    // The parsed tree now holds the line breaks and indentation as text. Equal output means that
    // Format did not indent a second time on top of them.
    EXPECT_EQ(xml::Format(parsed), formatted);
#ifdef CORVANE_XML_TEST_READS_NODES
    // Skips the blank text between the root's tag and its first child element, which the parser
    // keeps as a node.
    xmlNode* v = xmlFirstElementChild(parsed.Root());
    ASSERT_NE(v, nullptr);
    if (value.empty()) {
      // An empty value must read back as no child at all, not as a text node with empty content.
      EXPECT_EQ(v->children, nullptr);
    } else {
      // Fatal on failure because the next checks read through this pointer.
      ASSERT_NE(v->children, nullptr);
      // References inside the value, such as an escaped ampersand or carriage return, must not
      // split the text into several nodes.
      EXPECT_EQ(v->children, v->last) << "one text node";
      EXPECT_EQ(v->children->type, XML_TEXT_NODE);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(v->children->content)), value);
    }
#endif
  }
}

TEST(XmlFormat, AttributeValuesRoundTripExactly) {
  const std::string values[] = {
      "",          " padded ", "\t",        "\n",        "\r",         "a\r\nb", "\"quoted\"",
      "it's",      "<&>",      "&amp;",     "\xC3\xA9",  "\xF0\x9D\x84\x9E",
  };
  // Attributes need more escaping than text: a reader turns a raw tab or line feed into a blank,
  // so the value "\t" only comes back if it was written as a reference.
  for (const std::string& value : values) {
    SCOPED_TRACE("value " + Printable(value));
    xml::Document document;
    _xmlNode* root = document.AppendElement(nullptr, "store");
    xml::Document::SetAttribute(root, "a", value);
    const std::string formatted = xml::Format(document);
    EXPECT_EQ(AttributeText(formatted, "a"), value) << "written as " << Printable(formatted);

    std::string reason;
    const xml::Document parsed = xml::Parse(formatted, &reason);
    ASSERT_TRUE(parsed) << reason;
    EXPECT_EQ(xml::Format(parsed), formatted);
  }
}

// ---- Reading documents ---------------------------------------------------------------------

TEST(XmlParse, AcceptsOrdinaryDocumentShapes) {
  // Expected texts show what Format normalises: the byte-order mark and the declaration disappear,
  // line ends become line feeds, CDATA becomes escaped text and other encodings become UTF-8.
  struct Case {
    const char* what;
    std::string input;
    std::string formatted;  // the document as Format writes it afterwards
  } const cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF<a>x</a>", "<a>x</a>\n"},
      {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<a>x</a>\n", "<a>x</a>\n"},
      {"byte-order mark and declaration", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<a>x</a>\r\n", "<a>x</a>\n"},
      {"CRLF line ends", "<a>\r\n  <b>1\r\n2</b>\r\n</a>\r\n", "<a>\n  <b>1\n2</b>\n</a>\n"},
      {"CDATA reads as text", "<a>x<![CDATA[<&>]]>y</a>", "<a>x&lt;&amp;&gt;y</a>\n"},
      {"CDATA alone", "<a><![CDATA[ \r\n ]]></a>", "<a> \n </a>\n"},
      {"references", "<a>&lt;&gt;&amp;&quot;&apos;&#13;&#x1D11E;</a>", "<a>&lt;&gt;&amp;\"'&#13;\xF0\x9D\x84\x9E</a>\n"},
      {"blank text kept", "<a> </a>", "<a> </a>\n"},
      {"line feed and tab kept", "<a>\n\t</a>", "<a>\n\t</a>\n"},
      {"blanks between elements kept", "<a>\n\t\t<b/>   <c> </c>\n</a>", "<a>\n\t\t<b/>   <c> </c>\n</a>\n"},
      {"empty element written short", "<a><b></b></a>", "<a>\n  <b/>\n</a>\n"},
      {"declared Latin-1 becomes UTF-8", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
       "<a>\xC3\xA9</a>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    const xml::Document document = xml::Parse(c.input, &reason);
    ASSERT_TRUE(document) << reason;
    // Indentation is added only where the input has no text of its own between elements. The
    // nested empty element gets a line and two blanks, while the case with tabs and blanks between
    // its elements comes back unchanged.
    EXPECT_EQ(xml::Format(document), c.formatted);
  }
}

TEST(XmlParse, CommentsAndProcessingInstructionsAnywhere) {
  const std::string input =
      "<?xml version=\"1.0\"?>\n<?first one?>\n<!-- before -->\n"
      "<a><!-- inside --><?pi two?>t<!--x-->u<b><?pi?></b></a>\n<!-- after -->\n<?last three?>\n";
  std::string reason;
  const xml::Document document = xml::Parse(input, &reason);
  ASSERT_TRUE(document) << reason;
  const std::string formatted = xml::Format(document);
  // The root holds text, so white space added between its children would change its content. The
  // whole element must therefore come back on one line, exactly as it was given.
  EXPECT_TRUE(Contains(formatted, "<a><!-- inside --><?pi two?>t<!--x-->u<b><?pi?></b></a>"));
  // Nodes after the root belong to the document too and must not be lost.
  EXPECT_TRUE(Contains(formatted, "<!-- after -->"));
}

// Store files are UTF-8. Text in a 16-bit encoding holds NUL bytes, which no store file does.
TEST(XmlParse, RefusesUtf16) {
  // Starts with the little-endian byte-order mark; the loops then add a NUL byte after each ASCII
  // character.
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("<a>")) utf16 += std::string{c, '\0'};
  // The explicit length keeps the NUL byte, which would otherwise end the string.
  utf16 += std::string("\xE9\0", 2);
  for (const char c : std::string("</a>")) utf16 += std::string{c, '\0'};
  std::string reason;
  EXPECT_FALSE(xml::Parse(utf16, &reason));
  EXPECT_EQ(reason, "line 1, column 4: the file holds a NUL byte, so it is not a store file");
}

// The layer's own reason for a refused declaration, after "line N, column M: ".
constexpr const char* kDoctypeRefused = ": a document type declaration is not accepted in a store file";

TEST(XmlParse, RefusesEveryDocumentTypeDeclarationQuickly) {
  // Nine levels of entities, each made of ten references to the one before. Expanded, the last
  // would be 10^9 copies of a three-letter text, about 3 GB, so a parser that expands it cannot
  // meet the time limit below.
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
  laughs += " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
  for (int i = 2; i <= 9; ++i) {
    const std::string previous = "&lol" + std::to_string(i - 1) + ";";
    std::string value;
    for (int k = 0; k < 10; ++k) value += previous;
    laughs += " <!ENTITY lol" + std::to_string(i) + " \"" + value + "\">\n";
  }
  laughs += "]>\n<lolz>&lol9;</lolz>\n";

  struct Case {
    const char* what;
    std::string input;
    int line;
  } const cases[] = {
      {"bare", "<!DOCTYPE a><a/>", 1},
      {"external, fetched from the network", "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a/>", 1},
      {"public identifier", "<!DOCTYPE a PUBLIC \"-//X//DTD A//EN\" \"a.dtd\"><a/>", 1},
      {"internal entity", "<!DOCTYPE a [<!ENTITY e \"expanded\">]><a>&e;</a>", 1},
      {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", 1},
      {"parameter entity", "<!DOCTYPE a [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><a>&e;</a>", 1},
      {"default attributes", "<!DOCTYPE a [<!ATTLIST a x CDATA \"d\">]><a/>", 1},
      {"billion laughs", laughs, 2},
      {"after a BOM, declaration and comment", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE a>\n<a/>",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    const auto started = std::chrono::steady_clock::now();
    const xml::Document document = xml::Parse(c.input, &reason);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(document);
    EXPECT_TRUE(StartsWith(reason, "line " + std::to_string(c.line) + ", column "));
    EXPECT_TRUE(EndsWith(reason, kDoctypeRefused));
    // The limit is generous for a refusal at the declaration, and would be missed by a reader that
    // expands the entities first.
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
  }
}

TEST(XmlParse, NestingIsLimitedWithoutCrashing) {
  // The test pins the limit only loosely: 200 levels must be accepted and 1000 refused.
  constexpr int kFine = 200;
  std::string fine;
  for (int i = 0; i < kFine; ++i) fine += "<e>";
  for (int i = 0; i < kFine; ++i) fine += "</e>";
  std::string reason;
  EXPECT_TRUE(xml::Parse(fine, &reason)) << reason;

  // The document is well-formed, so its depth is the only ground for refusing it. A million levels
  // would also exhaust the stack of a parser that recursed through them unchecked.
  for (const int depth : {1000, 1000000}) {
    SCOPED_TRACE(depth);
    std::string deep;
    for (int i = 0; i < depth; ++i) deep += "<e>\n";
    for (int i = 0; i < depth; ++i) deep += "</e>";
    reason.clear();
    EXPECT_FALSE(xml::Parse(deep, &reason));
    EXPECT_TRUE(StartsWith(reason, "line "));
    EXPECT_TRUE(Contains(reason, ", column "));
    // Makes sure the refusal is about nesting and not about some other error on the way.
    EXPECT_TRUE(Contains(reason, "depth"));
  }
}

// The reason names the first error, not whatever the parser ran into after it.
TEST(XmlParse, ReasonsNameTheFirstErrorWithLineAndColumn) {
  struct Case {
    const char* what;
    std::string input;
    const char* prefix;
    const char* part;
  } const cases[] = {
      {"mismatched end tag", "<a>\n<b>\n</a>\n", "line 3, column ", "mismatch"},
      {"mismatched end tag, more lines after it", "<a>\n  <b>\n  </a>\n\n\n", "line 3, column ", "mismatch"},
      {"unclosed element", "<a>\n<b/>\n", "line 3, column ", "tag a"},
      {"second root", "<a/>\n<b/>", "line 2, column ", "Extra content"},
      {"no markup", "just text", "line 1, column ", "Start tag expected"},
      {"unquoted attribute", "<a>\n <b x=1/>\n</a>", "line 2, column ", "AttValue"},
      {"ill-formed UTF-8", "<a>\n\n\xFF\xFE</a>", "line 3, column ", "UTF-8"},
      {"control character", "<a>\x01</a>", "line 1, column ", "Char"},
      {"reference to NUL", "<a>&#0;</a>", "line 1, column ", "0"},
      {"NUL inside", std::string("<a>x\0y</a>", 10), "line 1, column ", ""},
      {"undeclared entity", "<a>\n&e;</a>", "line 2, column ", "'e'"},
      {"empty", "", "line 1, column ", "empty"},
      {"only a declaration", "<?xml version=\"1.0\"?>\n", "line 2, column ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    EXPECT_FALSE(xml::Parse(c.input, &reason));
    EXPECT_TRUE(StartsWith(reason, c.prefix));
    EXPECT_TRUE(Contains(reason, c.part));
    // libxml2 ends its messages with a line feed, which must not reach the reason.
    EXPECT_FALSE(EndsWith(reason, "\n"));
  }
  std::string reason;
  // A default string_view has a null data pointer, unlike the empty string in the table, and must
  // give a reason as well.
  EXPECT_FALSE(xml::Parse(std::string_view(), &reason));
  EXPECT_FALSE(reason.empty());
}

TEST(XmlParse, DocumentsMoveAndReplace) {
  std::string reason;
  xml::Document document = xml::Parse("<a/>", &reason);
  xml::Document other = std::move(document);
  // A document that was moved from tests as false, just like one that failed to parse.
  EXPECT_FALSE(document);
  ASSERT_TRUE(other);
  other = xml::Parse("<b/>", &reason);
  EXPECT_EQ(xml::Format(other), "<b/>\n");
  // Assigning a failed result still replaces the earlier tree; the old document must not live on
  // behind the error.
  other = xml::Parse("<broken", &reason);
  EXPECT_FALSE(other);
}

TEST_F(XmlFiles, LoadReadsFilesWithTheSameRules) {
  const fs::path good = folder_ / "good.xml";
  WriteAll(good, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- c -->\r\n<a>\r\n <b> </b>\r\n</a>\r\n");
  std::string reason;
  const xml::Document document = xml::Load(good.string(), &reason);
  ASSERT_TRUE(document) << reason;
  // The byte-order mark, the declaration and the CR LF line ends are gone, while the comment
  // before the root stays.
  EXPECT_EQ(xml::Format(document), "<!-- c -->\n<a>\n <b> </b>\n</a>\n");

  const fs::path typed = folder_ / "typed.xml";
  WriteAll(typed, "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"typed.dtd\">\n<a>&e;</a>\n");
  // The DTD really exists next to the document and defines the entity, so the refusal cannot come
  // from a missing file or an unknown entity.
  WriteAll(folder_ / "typed.dtd", "<!ENTITY e \"from the DTD\">\n");
  reason.clear();
  EXPECT_FALSE(xml::Load(typed.string(), &reason));
  EXPECT_TRUE(StartsWith(reason, "line 2, column "));
  EXPECT_TRUE(EndsWith(reason, kDoctypeRefused));

  const fs::path broken = folder_ / "broken.xml";
  WriteAll(broken, "<a>\n  <b>\n    <c x=1/>\n  </b>\n</a>\n");
  reason.clear();
  EXPECT_FALSE(xml::Load(broken.string(), &reason));
  EXPECT_TRUE(StartsWith(reason, "line 3, column "));

  std::string deep;
  // The elements are never closed, so the nesting limit has to be reported before the parser
  // reaches the end and could complain about unclosed tags.
  for (int i = 0; i < 100000; ++i) deep += "<e>";
  WriteAll(folder_ / "deep.xml", deep);
  reason.clear();
  EXPECT_FALSE(xml::Load((folder_ / "deep.xml").string(), &reason));
  EXPECT_TRUE(Contains(reason, "depth"));
}

TEST_F(XmlFiles, LoadOfAMissingOrUnreadablePathGivesAReason) {
  // The second path exists but is the folder itself, so opening and reading can fail at different
  // steps. Both must end in a reason.
  for (const fs::path& path : {folder_ / "missing.xml", folder_}) {
    SCOPED_TRACE(path.string());
    std::string reason;
    EXPECT_FALSE(xml::Load(path.string(), &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(StartsWith(reason, "line 0")) << "there is no line to name";
  }
}

// ---- Schemas ---------------------------------------------------------------------------------

constexpr const char* kSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="store">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="v" type="xs:int" minOccurs="0" maxOccurs="unbounded"/>
      </xs:sequence>
      <xs:attribute name="version" type="xs:decimal" use="required"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

class XmlSchema : public XmlFiles {
 protected:
  void SetUp() override {
    // Comes first because the schema file is written into the folder that it creates.
    XmlFiles::SetUp();
    WriteAll(folder_ / "store.xsd", kSchema);
    std::string reason;
    schema_ = xml::Schema::Load((folder_ / "store.xsd").string(), &reason);
    ASSERT_NE(schema_, nullptr) << reason;
  }
  // Parses text (which must be well-formed) and validates it.
  bool Valid(const std::string& text, std::string* reason) {
    // Kept apart from the caller's reason, so that what the caller sees comes from the schema
    // alone.
    std::string parseReason;
    const xml::Document document = xml::Parse(text, &parseReason);
    // An ASSERT cannot be used in a function that returns a value, so a parse failure is recorded
    // here and the function carries on.
    EXPECT_TRUE(document) << parseReason;
    return schema_->Validate(document, reason);
  }
  // Loaded once for a test and used for several validations, so one validation must not leave
  // anything behind that changes the next.
  std::unique_ptr<xml::Schema> schema_;
};

TEST_F(XmlSchema, ValidDocumentsPass) {
  // Starts with old text on purpose: a successful validation has to clear it.
  std::string reason = "stale";
  EXPECT_TRUE(Valid("<store version=\"1.6\">\n  <v>1</v>\n  <v>2</v>\n</store>\n", &reason)) << reason;
  EXPECT_EQ(reason, "");

  // A document built in memory goes through the same validation as a parsed one, without text or
  // line numbers behind it.
  xml::Document built;
  _xmlNode* root = built.AppendElement(nullptr, "store");
  xml::Document::SetAttribute(root, "version", "1.6");
  built.AppendTextElement(root, "v", "3");
  EXPECT_TRUE(schema_->Validate(built, &reason)) << reason;
}

TEST_F(XmlSchema, ReasonNamesTheFirstErrorAndItsLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string prefix;
  } const cases[] = {
      {"unexpected element", "<store version=\"1\">\n  <v>1</v>\n\n  <w/>\n  <x/>\n</store>\n", "line 4: Element 'w'"},
      {"bad value", "<store version=\"1\">\n  <v>one</v>\n  <v>two</v>\n</store>", "line 2: Element 'v'"},
      {"missing attribute", "\n\n<store>\n</store>", "line 3: Element 'store'"},
      {"bad attribute value", "\n<store version=\"x\"/>", "line 2: Element 'store', attribute 'version'"},
      {"wrong root", "<!-- c -->\n<other/>", "line 2: Element 'other'"},
  };
  std::string reason;  // reused on purpose: each call reports its own first error
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Valid(c.text, &reason));
    EXPECT_TRUE(StartsWith(reason, c.prefix));
    EXPECT_FALSE(EndsWith(reason, "\n"));
  }
}

// A document built in memory has no lines; its reason names none.
// A document with an error on every line gets the first ones and a count of the rest.
TEST_F(XmlSchema, ValidateAllKeepsTheFirstReasonsAndCountsTheRest) {
  std::string text = "<store version=\"1\">\n";
  // More errors than the limit by a known number, so that the closing count can be checked
  // exactly.
  const std::size_t bad = xml::Schema::kMaxReasons + 250;
  for (std::size_t i = 0; i < bad; ++i) text += "<v>x</v>\n";
  std::string parseReason;
  const xml::Document document = xml::Parse(text + "</store>", &parseReason);
  ASSERT_TRUE(document) << parseReason;
  std::vector<std::string> reasons;
  EXPECT_FALSE(schema_->ValidateAll(document, &reasons));
  // One entry more than the limit: the last entry holds the count and is not itself an error.
  // Fatal, because the checks below index into the vector.
  ASSERT_EQ(reasons.size(), xml::Schema::kMaxReasons + 1);
  EXPECT_TRUE(StartsWith(reasons.front(), "line 2: Element 'v'"));
  // The last reason kept belongs to index kMaxReasons - 1, on line kMaxReasons + 1. The literal
  // 101 fits a limit of 100 and has to change with it.
  EXPECT_TRUE(StartsWith(reasons[xml::Schema::kMaxReasons - 1], "line 101: Element 'v'"));
  EXPECT_EQ(reasons.back(), "and 250 more errors");
}

TEST_F(XmlSchema, BuiltDocumentsGetNoMadeUpLine) {
  xml::Document built;
  _xmlNode* root = built.AppendElement(nullptr, "store");
  built.AppendTextElement(root, "v", "not a number");
  std::string reason;
  EXPECT_FALSE(schema_->Validate(built, &reason));
  // The document has two errors: the root lacks its required version and the child is no number.
  // The one on the root must be reported.
  EXPECT_TRUE(Contains(reason, "Element 'store'"));
  EXPECT_FALSE(StartsWith(reason, "line 0")) << "there is no line to name";
}

TEST_F(XmlSchema, LinesPastSixtyFiveThousandAreNamedExactly) {
  std::string text = "<store version=\"1\">\n";
  for (int line = 2; line <= 70000; ++line) text += "  <v>" + std::to_string(line) + "</v>\n";
  text += "  <v>bad</v>\n</store>\n";  // line 70001
  std::string reason;
  EXPECT_FALSE(Valid(text, &reason));
  EXPECT_TRUE(StartsWith(reason, "line 70001: Element 'v'"));
}

// A schema file that cannot be used gives a reason: the first error with its line where there
// is one, and no made-up line where there is none.
TEST_F(XmlFiles, SchemaLoadFailuresGiveAReason) {
  struct Case {
    const char* what;
    const char* content;  // null: no file at all
    const char* prefix;
  } const cases[] = {
      {"missing file", nullptr, ""},
      {"not XML", "\nthis is not a schema", "line 2"},
      {"not well-formed", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n\n<xs:element>\n", "line 4"},
      {"not a schema", "<a/>", ""},
      {"unknown type on line 4",
       "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n\n\n"
       "  <xs:element name=\"a\" type=\"xs:nosuch\"/>\n</xs:schema>\n",
       "line 4: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Named after the case, so no case can pick up a file written by another, and the missing file
    // is really missing.
    const fs::path path = folder_ / (std::string(c.what) + ".xsd");
    if (c.content) WriteAll(path, c.content);
    std::string reason;
    EXPECT_EQ(xml::Schema::Load(path.string(), &reason), nullptr);
    EXPECT_FALSE(reason.empty());
    // Matches anything when the prefix is empty, which is why the check for a non-empty reason
    // stands on its own.
    EXPECT_TRUE(StartsWith(reason, c.prefix));
    EXPECT_FALSE(StartsWith(reason, "line 0")) << "there is no line to name";
    // With no file there is no line to point at, so the reason must at least name the path.
    if (!c.content) {
      EXPECT_TRUE(Contains(reason, path.string()));
    }
  }
}

// ---- Saving files ----------------------------------------------------------------------------

TEST_F(XmlFiles, SaveCreatesAFileReadableByAll) {
  const fs::path path = folder_ / "store.xml";
  // Under this mask a newly created file loses its group and other permissions. The expected 0644
  // therefore shows that the save sets the mode itself instead of relying on the mask.
  const mode_t previous = umask(077);
  std::string reason;
  const bool saved = xml::SaveAtomically(path.string(), "<store/>\n", &reason);
  // The mask belongs to the whole process, so it is restored before the first ASSERT, which could
  // leave the test early.
  umask(previous);
  ASSERT_TRUE(saved) << reason;
  EXPECT_EQ(ReadAll(path), "<store/>\n");
  EXPECT_EQ(ModeOf(path), 0644u);
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"store.xml"});
}

TEST_F(XmlFiles, SaveReplacesContentAndKeepsTheMode) {
  const fs::path path = folder_ / "store.xml";
  // The size is no multiple of a usual buffer size, and the byte pattern repeats every 251 bytes,
  // a prime. A lost, doubled or shifted 4096-byte block therefore does not line up with the
  // pattern and shows up as a difference.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  const std::string texts[] = {"", "short", big, std::string("with\0nul\r\n", 10)};
  for (const mode_t mode : {0600, 0640, 0444, 0755}) {
    if (mode == 0444 && geteuid() != 0) continue;  // only root may replace a read-only file
    WriteAll(path, "old content that is longer than some of the new ones");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    // The texts go one after the other into the same file: the mode has to survive repeated saves,
    // and the 10 bytes after the big text must not keep any of its tail.
    for (const std::string& text : texts) {
      // The mode appears in decimal here, so 0640 is shown as 416.
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(text.size()));
      std::string reason;
      ASSERT_TRUE(xml::SaveAtomically(path.string(), text, &reason)) << reason;
      // Compared inside EXPECT_TRUE so that a failure does not print megabytes.
      EXPECT_TRUE(ReadAll(path) == text);
      EXPECT_EQ(ModeOf(path), mode);
      EXPECT_EQ(Listing(folder_), std::set<std::string>{"store.xml"});
    }
  }
}

TEST_F(XmlFiles, FailedSaveLeavesEverythingAsItWas) {
  const fs::path path = folder_ / "store.xml";
  const std::string old = "<store>\n  <v>old</v>\n</store>\n";
  WriteAll(path, old);
  // A mode other than the 0644 given to new files, so a file that was replaced or made anew would
  // be noticed.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const fs::path sub = folder_ / "sub";
  fs::create_directory(sub);
  // The directory is not empty, so the checks after each case can also tell whether its content
  // survived.
  WriteAll(sub / "inside.txt", "inside");

  struct Case {
    const char* what;
    std::string target;
    // A std::string copies the text at once, so a later strerror call in the table cannot
    // overwrite it. An empty entry accepts any reason.
    std::string why;  // in the reason
  } const cases[] = {
      {"folder missing", (folder_ / "missing" / "store.xml").string(), strerror(ENOENT)},
      {"path is a directory", sub.string(), strerror(EISDIR)},
      {"path is a directory, with a slash", sub.string() + "/", ""},
      {"path below a file", (path / "x.xml").string(), strerror(ENOTDIR)},
      {"empty name", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    EXPECT_FALSE(xml::SaveAtomically(c.target, "<new/>\n", &reason));
    EXPECT_FALSE(reason.empty());
    if (!c.target.empty()) {
      EXPECT_TRUE(Contains(reason, c.target));
    }
    EXPECT_TRUE(Contains(reason, c.why));
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(ModeOf(path), 0640u);
    // A temporary file left by a failed save would show up as an extra name, either here or in the
    // listing of the subfolder below.
    EXPECT_EQ(Listing(folder_), (std::set<std::string>{"store.xml", "sub"}));
    EXPECT_EQ(Listing(sub), std::set<std::string>{"inside.txt"});
    EXPECT_EQ(ReadAll(sub / "inside.txt"), "inside");
  }
}

// A write that fails half way (here: the file size limit, as a full disk would) leaves the old
// file and no temporary one.
TEST_F(XmlFiles, SaveThatCannotWriteEverythingLeavesTheOldFile) {
  const fs::path path = folder_ / "store.xml";
  const std::string old = "<store/>\n";
  WriteAll(path, old);

  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  // Lowers only the soft limit. The hard one stays, so the process may raise the soft limit again
  // afterwards.
  limited.rlim_cur = 4096;
  struct sigaction ignore {}, before {};
  // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit fails
  // with EFBIG, which the save can then report. This has to be in place before the limit is.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string reason;
  // 64 KiB against a limit of 4 KiB: the beginning fits and the rest does not.
  const bool saved = xml::SaveAtomically(path.string(), std::string(64 * 1024, 'x'), &reason);
  // The limit applies to every file the process writes, including a redirected test log, so it is
  // lifted before the checks can print anything.
  setrlimit(RLIMIT_FSIZE, &previous);
  sigaction(SIGXFSZ, &before, nullptr);

  EXPECT_FALSE(saved);
  EXPECT_TRUE(Contains(reason, path.string()));
  EXPECT_TRUE(Contains(reason, strerror(EFBIG)));
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"store.xml"});
}

// A reader never sees a file half written, while writers replace it over and over.
TEST_F(XmlFiles, ReadersSeeOnlyWholeFiles) {
  const fs::path path = folder_ / "store.xml";
  std::vector<std::string> versions;
  // Each version repeats one letter and has its own length, from 65536 to 77833 bytes. A shortened
  // text or a mix of two versions therefore equals none of them.
  for (char c = 'a'; c <= 'd'; ++c) versions.push_back(std::string(64 * 1024 + (c - 'a') * 4099, c));
  std::string reason;
  // Writes the first version before the reader starts, so the reader never meets a missing file.
  ASSERT_TRUE(xml::SaveAtomically(path.string(), versions[0], &reason)) << reason;

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done) {
      const std::string seen = ReadAll(path);
      // Anything but one of the complete versions counts as torn, an empty or unreadable file
      // included.
      if (std::find(versions.begin(), versions.end(), seen) == versions.end()) ++torn;
      ++reads;
    }
  });
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 15; ++i) {
        std::string why;
        // The two writers start two versions apart, so at the same step they write different
        // content. Failures are only counted here and checked after the threads have ended.
        if (!xml::SaveAtomically(path.string(), versions[(w * 2 + i) % versions.size()], &why)) ++failures;
      }
    });
  }
  // The writers finish first, and only then is the reader told to stop, so it keeps reading for as
  // long as files are being replaced. The threads use local variables by reference and must be
  // joined before the test returns.
  for (std::thread& writer : writers) writer.join();
  done = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  // Saves running at the same time must each clean up their own temporary file, leaving just the
  // target.
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"store.xml"});
}

}  // namespace
