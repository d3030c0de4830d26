#include <platform/xml.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemastypes.h>

#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "xml_quiet_errors.h"

namespace cvplat::xml {
namespace {

const xmlChar* Chars(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

template <class T>
T* Checked(T* made) {
  if (!made) throw std::bad_alloc();
  return made;
}

}  // namespace

// The parser's start-up does not make the schema module's built-in types: the first schema
// compiled makes them, unguarded, so two threads compiling their first schemas at once would
// both build the table. They are made here, once, before any thread can compile one.
void Initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSchemaInitTypes();
  });
}

Document::Document() {
  Initialize();
  doc_ = Checked(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
}

Document::Document(Document&& other) noexcept : doc_(std::exchange(other.doc_, nullptr)) {}

Document& Document::operator=(Document&& other) noexcept {
  if (this != &other) {
    if (doc_) xmlFreeDoc(doc_);
    doc_ = std::exchange(other.doc_, nullptr);
  }
  return *this;
}

Document::~Document() {
  if (doc_) xmlFreeDoc(doc_);
}

_xmlNode* Document::Root() const { return doc_ ? xmlDocGetRootElement(doc_) : nullptr; }

_xmlNode* Document::AppendElement(_xmlNode* parent, std::string_view name) {
  const std::string owned(name);
  xmlNode* element = Checked(xmlNewDocNode(doc_, nullptr, Chars(owned), nullptr));
  if (parent) {
    xmlAddChild(parent, element);
  } else {
    xmlDocSetRootElement(doc_, element);
  }
  return element;
}

_xmlNode* Document::AppendTextElement(_xmlNode* parent, std::string_view name, std::string_view utf8Text) {
  xmlNode* element = AppendElement(parent, name);
  if (!utf8Text.empty()) {
    // A text node holds the characters as they are; escaping happens when the text is written.
    xmlNode* text = Checked(xmlNewDocTextLen(doc_, reinterpret_cast<const xmlChar*>(utf8Text.data()),
                                             static_cast<int>(utf8Text.size())));
    xmlAddChild(element, text);
  }
  return element;
}

void Document::SetAttribute(_xmlNode* node, std::string_view name, std::string_view value) {
  const std::string ownedName(name);
  const std::string ownedValue(value);
  Checked(xmlSetProp(node, Chars(ownedName), Chars(ownedValue)));
}

void Document::DeclareNamespace(_xmlNode* node, std::string_view prefix, std::string_view uri) {
  const std::string ownedPrefix(prefix);
  const std::string ownedUri(uri);
  Checked(xmlNewNs(node, Chars(ownedUri), Chars(ownedPrefix)));
}

namespace {

// The writer's output goes straight into a string, which grows geometrically; a libxml2 buffer
// grows by exactly what is appended and turns a large document quadratic.
int AppendToString(void* context, const char* bytes, int length) {
  try {
    static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(length));
    return length;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace

std::string Format(const Document& document) {
  Initialize();
  const QuietErrors quiet;
  std::string text;
  xmlSaveCtxt* save = xmlSaveToIO(AppendToString, nullptr, &text, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
  if (!save) throw std::bad_alloc();
  const long written = xmlSaveDoc(save, document.get());
  if (xmlSaveClose(save) < 0 || written < 0) throw std::bad_alloc();
  return text;
}

}  // namespace cvplat::xml
