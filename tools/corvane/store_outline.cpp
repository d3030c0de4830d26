/*
 * Reads a store file's libxml2 tree directly: child elements, their texts, line numbers and tool
 * paths. The child lookups accept a null node and give back nothing, so calls can be chained
 * without checks between them. ReferenceMap settles in one walk, in document order, which
 * definition each element stands for, and answers from its maps afterwards.
 */
#include "tools/corvane/store_outline.h"

#include "tools/corvane/object_path.h"

#include <libxml/tree.h>

#include <algorithm>
#include <optional>

namespace corvane_cli {
namespace {

// The view points into the node, so it is valid only as long as the document is.
std::string_view NameOf(const Node* node) { return reinterpret_cast<const char*>(node->name); }

// libxml2 hands out an allocated copy, which is freed here. A missing attribute and an empty one
// both give an empty string.
std::string Attribute(const Node* node, const char* name) {
  xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool HasAttribute(const Node* node, const char* name) {
  return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// As the reader reads an identity: its first character skipped, the digits after it; only a
// positive number identifies anything.
std::optional<long> IdNumber(std::string text) {
  // "p12" and "p12x" give 12, "p0" and "p" give nothing, and "12" gives 2, since the first
  // character is skipped whatever it is.
  if (text.empty()) return std::nullopt;
  long long number = 0;
  for (char c : std::string_view(text).substr(1)) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    // Checked after each digit, so a long run of digits stops before it can overflow.
    if (number > 0x7FFFFFFF) return std::nullopt;
  }
  if (number <= 0) return std::nullopt;
  return static_cast<long>(number);
}

bool IsObjectElement(const Node* node) { return HasAttribute(node, "id") || HasAttribute(node, "idref"); }

// A published API's collection key, Name.Major.Minor.Type, as paths spell it.
std::string EntryName(const Node* node) {
  if (!ElementIs(node, "ZelPublishedAPI")) return ValueOf(node, "Name");
  return ValueOf(node, "Name") + "." + ValueOf(node, "MajorVersion") + "." + ValueOf(node, "MinorVersion") + "." +
         ValueOf(node, "Type");
}

}  // namespace

std::vector<Node*> ChildElements(const Node* node) {
  std::vector<Node*> children;
  if (!node) return children;
  for (Node* child = node->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) children.push_back(child);
  return children;
}

std::vector<Node*> ChildElements(const Node* node, std::string_view name) {
  std::vector<Node*> children = ChildElements(node);
  std::erase_if(children, [&](const Node* child) { return NameOf(child) != name; });
  return children;
}

Node* ChildElement(const Node* node, std::string_view name) {
  const std::vector<Node*> children = ChildElements(node, name);
  return children.empty() ? nullptr : children.front();
}

// Without such a collection element the inner call gives null, and the outer one an empty list.
std::vector<Node*> Members(const Node* node, std::string_view collection) {
  return ChildElements(ChildElement(node, collection));
}

// The text includes that of nested elements. Missing and empty elements look the same to the
// caller.
std::string ValueOf(const Node* node, std::string_view element) {
  const Node* value = ChildElement(node, element);
  if (!value) return {};
  xmlChar* content = xmlNodeGetContent(value);
  if (!content) return {};
  std::string text(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return text;
}

bool ElementIs(const Node* node, std::string_view name) { return node && NameOf(node) == name; }

long LineOf(const Node* node) { return node ? xmlGetLineNo(node) : 0; }

// Climbs from the node and stops below the root element, whose parent is no element, so the root
// is not in the path. Objects give their escaped name and plain containers their element name; the
// segments come leaf first and are joined in reverse.
std::string EntryPath(const Node* node) {
  std::vector<std::string> segments;
  for (const Node* at = node; at && at->type == XML_ELEMENT_NODE && at->parent &&
                              at->parent->type == XML_ELEMENT_NODE;
       at = at->parent)
    segments.push_back(IsObjectElement(at) ? EscapeSegment(EntryName(at)) : std::string(NameOf(at)));
  std::string path;
  for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
    if (!path.empty()) path += '/';
    path += *segment;
  }
  return path;
}

ReferenceMap::ReferenceMap(const cvplat::xml::Document& document) {
  std::map<long, Node*> latest;
  Walk(document.Root(), latest);
}

// An element is recorded before its children are visited, so latest holds just what precedes the
// current one. With p1 defined as A, referred to, then defined as B, the first reference means A
// and a later one B.
void ReferenceMap::Walk(Node* node, std::map<long, Node*>& latest) {
  if (!node) return;
  // The reader reads "idref" first: an element whose idref names nothing positive is a definition.
  if (const auto ref = IdNumber(Attribute(node, "idref")); ref && HasAttribute(node, "idref")) {
    const auto found = latest.find(*ref);
    // A reference that comes before its definition gets null too.
    targets_[node] = found == latest.end() ? nullptr : found->second;
  } else if (const auto id = IdNumber(Attribute(node, "id"))) {
    definitions_[*id].push_back(node);
    latest[*id] = node;
    targets_[node] = node;
  } else {
    targets_[node] = node;
  }
  for (Node* child : ChildElements(node)) Walk(child, latest);
}

// An element the walk did not meet stands for itself.
Node* ReferenceMap::Target(Node* element) const {
  const auto found = targets_.find(element);
  return found == targets_.end() ? element : found->second;
}

}  // namespace corvane_cli
