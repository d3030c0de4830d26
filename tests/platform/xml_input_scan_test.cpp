// The check of a document's bytes made piece by piece as they stream: wherever the pieces are cut,
// it lets through what the whole-text check lets through, and flags everything the whole-text
// check refuses (or stops looking at), so that the whole-text check can be asked then.
#include <gtest/gtest.h>
#include <platform/xml_limits.h>

#include <string>
#include <string_view>

#include "platform/xml/xml_input_check.h"
#include "platform/xml/xml_input_scan.h"

namespace {

namespace xml = cvplat::xml;

std::string Nested(std::size_t levels, const char* inner = "") {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += "<a>";
  text += inner;
  for (std::size_t i = 0; i < levels; ++i) text += "</a>";
  return text;
}

std::string Attributes(std::size_t count, const char* close = ">") {
  std::string text = "<r><a";
  for (std::size_t i = 0; i < count; ++i) text += " x" + std::to_string(i) + "=\"v\"";
  return text + close + "</r>";
}

// True when the scan, fed in pieces of `size` bytes (the last one flagged), passes the text.
bool ScanPasses(std::string_view text, std::size_t size) {
  xml::InputScan scan;
  for (std::size_t at = 0;; at += size) {
    const std::string_view piece = text.substr(std::min(at, text.size()), size);
    const bool final = at + size >= text.size();
    if (!scan.Take(piece, final)) return false;
    if (final) return true;
  }
}

TEST(XmlInputScan, AgreesWithTheWholeTextCheckWhereverThePiecesAreCut) {
  const std::size_t depth = xml::kMaxElementDepth;
  const std::size_t many = xml::kMaxAttributesPerElement;
  struct Case {
    const char* what;
    std::string text;
    bool passes;  // by the scan alone: false where the whole-text check must be asked
  } const cases[] = {
      {"empty", "", true},
      {"plain", "<?xml version=\"1.0\"?>\n<r a=\"1\"><b>text &amp; more</b><c/></r>\n", true},
      {"nesting at the limit", Nested(depth), true},
      {"nesting past the limit", Nested(depth + 1), false},
      {"empty elements do not nest", "<r>" + std::string(3 * depth, ' ') + [&] {
         std::string empties;
         for (std::size_t i = 0; i < depth * 2; ++i) empties += "<e/>";
         return empties;
       }() + "</r>", true},
      {"closed levels do not count", Nested(depth) + Nested(depth), true},
      {"attributes at the limit", Attributes(many), true},
      {"attributes past the limit", Attributes(many + 1), false},
      {"attributes past the limit in an empty element", Attributes(many + 1, "/>"), false},
      {"'=' and '>' inside quotes", "<r a=\"x=y>z\" b='p=\"q\">'" + std::string(">") + Nested(depth) + "</r>", false},
      {"'=' inside quotes does not count", "<r a=\"=========\"/>", true},
      {"nesting hidden in a comment", "<r><!--" + Nested(depth + 1) + "--></r>", true},
      {"a comment that ends in many dashes", "<r><!-- a ---->" + Nested(depth - 1) + "</r>", true},
      {"a comment that ends in many dashes, then too deep", "<r><!-- a ---->" + Nested(depth) + "</r>", false},
      {"nesting hidden in CDATA", "<r><![CDATA[" + Nested(depth + 1) + "]]]]></r>", true},
      {"nesting hidden in an instruction", "<r><?pi " + Nested(depth + 1) + " ?" "?></r>", true},
      {"an end tag with '=' in it", "<r></r a=b=c=d=e=f=g=h=i=j>", true},
      {"a document type declaration", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", false},
      {"'<!' that opens nothing", "<r><!x>" + Nested(depth + 1) + "</r>", false},
      {"a NUL byte", std::string("<r>\0</r>", 8), false},
      {"unterminated comment", "<r><!-- " + Nested(depth + 1), true},
      {"unterminated start tag", "<r a=\"" + std::string(20, '=') + ">", true},
      {"a start tag cut short at the end", "<r><a", true},
      {"'<' last", "<r><", true},
      {"'<!-' last", "<r><!-", false},
      {"'<![CDAT' last", "<r><![CDAT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    const bool whole = xml::CheckInput(c.text, &reason);
    // What the scan lets through the whole-text check lets through.
    if (c.passes) {
      EXPECT_TRUE(whole) << reason;
    }
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{8},
                             std::size_t{9}, std::size_t{10}, std::size_t{64}, c.text.size() + 1}) {
      EXPECT_EQ(ScanPasses(c.text, size), c.passes) << "pieces of " << size;
    }
    if (!whole) {
      EXPECT_FALSE(c.passes);
    }
  }
}

}  // namespace
