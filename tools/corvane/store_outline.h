// A store file's elements as the reader takes them, for the checks that look at the file itself:
// its lines, its reference ids (a hand edit can define one twice) and where each entry sits in the
// tool's paths. Nodes are libxml2's, owned by the document.
#pragma once

#include <platform/xml.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

namespace corvane_cli {

using Node = _xmlNode;

// The element children of node, all or only those of one name.
std::vector<Node*> ChildElements(const Node* node);
std::vector<Node*> ChildElements(const Node* node, std::string_view name);
Node* ChildElement(const Node* node, std::string_view name);
// The members of node's collection element of that name; none when it has none.
std::vector<Node*> Members(const Node* node, std::string_view collection);
// The text of node's value element of that name; empty when it is missing.
std::string ValueOf(const Node* node, std::string_view element);
bool ElementIs(const Node* node, std::string_view name);
long LineOf(const Node* node);
// "DriverSessions/S/VirtualNames/Scan": node's entry as the tool's paths name it.
std::string EntryPath(const Node* node);

// Every reference id's definitions, in document order, and the definition each element stands for:
// its own for a definition, for a reference the latest definition of its id before it, as the
// reader takes it.
class ReferenceMap {
 public:
  explicit ReferenceMap(const cvplat::xml::Document& document);
  // Null for a reference to no definition.
  Node* Target(Node* element) const;
  const std::map<long, std::vector<Node*>>& Definitions() const { return definitions_; }

 private:
  void Walk(Node* node, std::map<long, Node*>& latest);
  std::map<long, std::vector<Node*>> definitions_;
  std::map<const Node*, Node*> targets_;
};

}  // namespace corvane_cli
