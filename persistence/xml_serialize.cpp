#include "persistence/xml_serialize.h"

#include <corvane/errors.h>
#include <corvane/interface_ids.h>
#include <platform/bstr_string.h>
#include <platform/text.h>
#include <platform/types.h>
#include <platform/xml.h>
#include <platform/xml_limits.h>

#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "reporting/error_reporting.h"

namespace corvane {
namespace {

// Narrows unit by unit, so only names made of ASCII characters come through intact.
std::string Ascii(std::u16string_view name) { return std::string(name.begin(), name.end()); }

// Compares without building a string. The cast keeps a byte above 0x7F from being sign-extended
// into an unrelated UTF-16 unit.
bool SameName(std::u16string_view declared, std::string_view name) {
  return declared.size() == name.size() &&
         std::equal(declared.begin(), declared.end(), name.begin(),
                    [](char16_t a, char b) { return a == static_cast<unsigned char>(b); });
}

// The first declaration of a name wins. The result points into the list DeclareProperties returns,
// so that list must outlive the search.
const StoredProperty* FindProperty(const XMLSerialize& object, std::string_view name) {
  for (const StoredProperty& property : object.DeclareProperties()) {
    if (SameName(property.element, name)) return &property;
  }
  return nullptr;
}

// Reals are written in the shortest form that reads back to the same bits.
std::string RealText(double value) {
  // These spellings are the ones ParseReal looks for; std::to_chars would write "nan" and "inf"
  // instead.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // The shortest form of a double takes at most 24 characters, as in "-2.2250738585072014e-308",
  // so the conversion cannot run out of room.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The counterpart of IdNumber: 12 becomes "p12".
std::string IdText(LONG id) {
  std::string text(1, 'p');
  text += std::to_string(id);
  return text;
}

// The text of a string value, refused when XML cannot carry it exactly.
std::string StringText(std::string_view element, std::u16string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    bool allowed = c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r';
    if (c == 0xFFFE || c == 0xFFFF) allowed = false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate counts only together with the low one after it: D83D DE00 passes as one
      // character, D83D alone is refused. The extra step over the low half keeps the next round
      // from refusing it as a stray.
      allowed = i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF;
      if (allowed) ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      allowed = false;
    }
    if (!allowed) {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
      std::string message("The value of ");
      message.append(element).append(" holds the character U+").append(code);
      message.append(", which a store file cannot hold.");
      throw UnwritableValue(message);
    }
  }
  return cvplat::ToUtf8(value);
}

// A value in the encoding of its element.
std::string ValueText(const StoredProperty& property, const void* field) {
  switch (property.type) {
    case StoredType::String:
      return StringText(Ascii(property.element), static_cast<const cvplat::Bstr*>(field)->view());
    case StoredType::Integer:
      return std::to_string(*static_cast<const LONG*>(field));
    case StoredType::Double:
      return RealText(*static_cast<const DOUBLE*>(field));
    // Leaves the switch for the return below, which also gives the function a result on its last
    // path. Any nonzero value is written as "1", so VARIANT_TRUE, which is -1, comes out as "1"
    // too.
    case StoredType::Boolean:
      break;
  }
  return std::string(1, *static_cast<const VARIANT_BOOL*>(field) != 0 ? '1' : '0');
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The number forms a schema's integer, double and boolean types allow. Text that does not convert
// leaves the property as it was.
bool ParseInteger(std::string_view text, LONG* value) {
  text = Trimmed(text);
  // std::from_chars takes a leading minus but no plus, so "+7" has to lose its sign first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

bool ParseReal(std::string_view text, double* value) {
  text = Trimmed(text);
  if (text == "INF" || text == "+INF") return *value = HUGE_VAL, true;
  if (text == "-INF") return *value = -HUGE_VAL, true;
  if (text == "NaN") return *value = std::nan(""), true;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

// The match is case-sensitive: "True" is none of the four forms, so it returns false and leaves
// *value alone.
bool ParseBoolean(std::string_view text, VARIANT_BOOL* value) {
  text = Trimmed(text);
  if (text == "1" || text == "true") return *value = VARIANT_TRUE, true;
  if (text == "0" || text == "false") return *value = VARIANT_FALSE, true;
  return false;
}

// "p12" gives 12: the first character is skipped whatever it is, and reading stops at the first
// character that is not a digit. Nothing when the number does not fit a signed 32-bit number.
std::optional<LONG> IdNumber(std::string_view text) {
  // An empty text or a lone "p" gives 0, which the callers treat as no identity.
  if (!text.empty()) text.remove_prefix(1);
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    // Testing after each digit keeps the running number far below the range of long long, however
    // many digits follow. "p2147483647" passes and "p2147483648" gives nothing.
    if (number > 0x7FFFFFFF) return std::nullopt;
  }
  return static_cast<LONG>(number);
}

bool IsIdentity(std::string_view name) { return name == "id" || name == "idref"; }

// An identity value that would read as another number (or as none) fails the read: an element
// quietly defining nothing would drop its object from the store.
HRESULT CheckIdentity(std::string_view name, std::string_view text) {
  // The test is whether a number came back at all, not what it is.
  if (!IsIdentity(name) || IdNumber(text)) return S_OK;
  return ReportCause(CLSID_ZelConfigStore, E_ZELCONFIG_DESERIALIZE_FAILED,
                     u"The reference id \"" + cvplat::ToUtf16(text) +
                         u"\" is out of range: a reference id is \"p\" followed by a number from 1 to 2147483647.");
}

// A value the parser took in pieces (text split by comments or CDATA sections) may add up to
// more than one value may hold; it is refused, as a save of it would be.
HRESULT CheckReadLength(std::string_view name, std::string_view text) {
  if (text.size() <= cvplat::xml::kMaxTextBytes) return S_OK;
  return ReportCause(CLSID_ZelConfigStore, E_ZELCONFIG_DESERIALIZE_FAILED,
                     u"The value of " + cvplat::ToUtf16(name) + u" holds " + cvplat::ToUtf16(std::to_string(text.size())) +
                         u" bytes; a store file holds at most " +
                         cvplat::ToUtf16(std::to_string(cvplat::xml::kMaxTextBytes)) + u" in one value.");
}

// The element of an object while it is written, as a description names it: its class and name.
std::string ObjectText(std::string_view element, const XMLSerialize* object) {
  std::string text = element.empty() ? "object" : std::string(element);
  if (!object) return text;
  for (const StoredProperty& property : object->DeclareProperties()) {
    if (property.element == u"Name" && property.type == StoredType::String) {
      const auto* name = static_cast<const cvplat::Bstr*>(property.field(const_cast<XMLSerialize*>(object)));
      text += " \"" + cvplat::ToUtf8(name->view()) + "\"";
    }
  }
  return text;
}

// Refuses a value longer than the reader takes.
void CheckLength(std::string_view element, const XMLSerialize* object, std::string_view valueElement,
                 const std::string& text) {
  if (text.size() <= cvplat::xml::kMaxTextBytes) return;
  std::string message("The value of ");
  message.append(valueElement).append(" of the ").append(ObjectText(element, object));
  message.append(" holds ").append(std::to_string(text.size())).append(" bytes; a store file holds at most ");
  message.append(std::to_string(cvplat::xml::kMaxTextBytes)).append(" in one value.");
  throw UnwritableValue(message);
}

// Refuses an object whose elements would lie deeper than the reader goes: its value elements
// are one level below its own element, which lies at depth.
void CheckDepth(std::size_t depth, std::string_view element, const XMLSerialize* object) {
  if (depth + 1 <= cvplat::xml::kMaxElementDepth) return;
  throw UnwritableValue("The " + ObjectText(element, object) + " nests " + std::to_string(depth + 1) +
                        " levels; a store file holds at most " + std::to_string(cvplat::xml::kMaxElementDepth) +
                        ".");
}

// The text of a value element or an attribute. Nearly every one is a single text node, which is
// read in place; text in pieces (split by comments, or with nested elements) is gathered into held.
std::string_view TextOf(const xmlNode* node, std::string& held) {
  const xmlNode* only = node->children;
  if (!only) return {};
  if (!only->next && only->type == XML_TEXT_NODE && only->content)
    return reinterpret_cast<const char*>(only->content);
  std::string& text = held;
  for (const xmlNode* child = node->children; child; child = child->next) {
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content) {
      text += reinterpret_cast<const char*>(child->content);
    } else if (child->type == XML_ELEMENT_NODE || child->type == XML_ENTITY_REF_NODE) {
      xmlChar* nested = xmlNodeGetContent(child);
      if (nested) text += reinterpret_cast<const char*>(nested);
      xmlFree(nested);
    }
  }
  return text;
}

// An attribute's value: its text nodes (an entity reference in it would have to be expanded,
// which the generic content reader does).
std::string_view AttributeText(const xmlAttr* attribute, std::string& held) {
  const xmlNode* only = attribute->children;
  if (!only) return {};
  if (!only->next && only->type == XML_TEXT_NODE && only->content)
    return reinterpret_cast<const char*>(only->content);
  xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
  held = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return held;
}

}  // namespace

XMLSerialize::~XMLSerialize() = default;

HRESULT XMLSerialize::WriteXml(cvplat::xml::OpenElement&, WriteContext&) { return S_OK; }

// Claiming nothing lets LoadNode go on with its own handling of the node.
HRESULT XMLSerialize::ReadChild(_xmlNode*, ReadContext&, bool* claimed) {
  *claimed = false;
  return S_OK;
}

cvplat::xml::OpenElement XMLSerialize::BeginObject(cvplat::xml::OpenElement& parent, WriteContext& context,
                                                  std::string_view element, bool* definition) {
  CheckDepth(parent.Depth() + 1, element, this);
  cvplat::xml::OpenElement node = parent.Child(element);
  *definition = assignedId <= 0;
  if (assignedId > 0) {
    node.Attribute("idref", IdText(assignedId));
  } else {
    node.Attribute("id", IdText(context.idCounter + 1));
    // Listed before the id is taken, so the end of the write resets every id it handed out.
    context.written.push_back(this);
    assignedId = ++context.idCounter;
  }
  return node;
}

void XMLSerialize::WriteAllValues(cvplat::xml::OpenElement& parent, WriteContext& context) {
  for (const StoredProperty& property : DeclareProperties()) WriteValue(parent, context, property);
}

void XMLSerialize::WriteValues(cvplat::xml::OpenElement& parent, WriteContext& context,
                               std::initializer_list<std::u16string_view> elements) {
  for (std::u16string_view element : elements) {
    if (const StoredProperty* property = FindProperty(*this, Ascii(element))) WriteValue(parent, context, *property);
  }
}

void XMLSerialize::WriteValue(cvplat::xml::OpenElement& parent, WriteContext&, const StoredProperty& property) {
  const std::string element = Ascii(property.element);
  const std::string text = ValueText(property, property.field(this));
  CheckLength(parent.Name(), this, element, text);
  parent.TextChild(element, text);
}

void XMLSerialize::WriteText(cvplat::xml::OpenElement& parent, WriteContext&, std::string_view element,
                             std::u16string_view value) {
  const std::string text = StringText(element, value);
  CheckLength(parent.Name(), nullptr, element, text);
  parent.TextChild(element, text);
}

void XMLSerialize::WriteInteger(cvplat::xml::OpenElement& parent, WriteContext&, std::string_view element,
                                LONG value) {
  parent.TextChild(element, std::to_string(value));
}

namespace {

// Whether the string holds exactly the text, told without converting it for ASCII text (and
// told false otherwise, which only costs a conversion).
bool HoldsAsciiText(const cvplat::Bstr& value, std::string_view text) {
  if (value.is_null() || value.view().size() != text.size()) return false;
  const std::u16string_view held = value.view();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80 || held[i] != byte) return false;
  }
  return true;
}

void LoadValue(XMLSerialize& object, const StoredProperty& property, std::string_view text) {
  void* field = property.field(&object);
  switch (property.type) {
    case StoredType::String: {
      // Many values are what construction set already (a data component's Type, an empty key):
      // those are kept instead of made again.
      auto* value = static_cast<cvplat::Bstr*>(field);
      if (!HoldsAsciiText(*value, text)) *value = cvplat::Bstr::FromUtf8(text);
      break;
    }
    case StoredType::Integer:
      ParseInteger(text, static_cast<LONG*>(field));
      break;
    case StoredType::Double:
      ParseReal(text, static_cast<DOUBLE*>(field));
      break;
    case StoredType::Boolean:
      ParseBoolean(text, static_cast<VARIANT_BOOL*>(field));
      break;
  }
}

}  // namespace

bool LoadProperty(XMLSerialize& object, std::string_view name, std::string_view text) {
  if (const StoredProperty* property = FindProperty(object, name)) {
    LoadValue(object, *property, text);
    return true;
  }
  if (name == "id") {
    object.definedId = IdNumber(text).value_or(0);
    return true;
  }
  if (name == "idref") {
    object.referencedId = IdNumber(text).value_or(0);
    return true;
  }
  return false;
}

bool ElementIs(std::string_view name, std::u16string_view element) { return SameName(element, name); }

// Asked of nearly every element a read meets, so it makes no copy of the part.
bool ElementContains(std::string_view name, std::u16string_view part) {
  if (part.empty()) return true;
  for (std::size_t at = 0; at + part.size() <= name.size(); ++at) {
    if (SameName(part, name.substr(at, part.size()))) return true;
  }
  return false;
}

// The view points into the node's own memory and must not outlive it; a missing node or name gives
// an empty view.
std::string_view NodeName(const _xmlNode* node) {
  return node && node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

HRESULT LoadNode(XMLSerialize& object, _xmlNode* node, ReadContext& context, ReferenceOutputs* outputs,
                 IUnknown* identity) {
  if (!node) return E_FAIL;
  bool claimed = false;
  HRESULT hr = object.ReadChild(node, context, &claimed);
  if (FAILED(hr) || claimed) return hr;

  if (node->type == XML_ELEMENT_NODE) {
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
      object.referencedId = 0;
      std::string held;
      const std::string_view text = AttributeText(attribute, held);
      const std::string_view attributeName = NodeName(reinterpret_cast<xmlNode*>(attribute));
      hr = CheckIdentity(attributeName, text);
      if (FAILED(hr)) return hr;
      LoadProperty(object, attributeName, text);
      if (object.referencedId >= 1 && outputs) {
        outputs->id = object.referencedId;
        outputs->object = nullptr;
        outputs->object = context.references.Find(object.referencedId);
        return outputs->object ? S_OK : E_ZELCONFIG_REFERENCE_NOT_FOUND;
      }
      if (object.definedId > 0 && identity) context.references.Define(object.definedId, identity);
    }
    // Only a value element's text is gathered: an object element's would be the whole subtree.
    const std::string_view name = NodeName(node);
    const StoredProperty* property = FindProperty(object, name);
    if (property || IsIdentity(name)) {
      std::string held;
      const std::string_view text = TextOf(node, held);
      hr = CheckIdentity(name, text);
      if (SUCCEEDED(hr)) hr = CheckReadLength(name, text);
      if (SUCCEEDED(hr)) property ? LoadValue(object, *property, text) : void(LoadProperty(object, name, text));
      return hr;
    }
  }
  for (xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;  // text, comments and instructions say nothing
    hr = LoadNode(object, child, context, nullptr, identity);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace corvane
