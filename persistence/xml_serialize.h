// Base of every object that takes part in the store file: its stored-property table (the value
// elements the reader fills by name), the document it creates nodes through, and the ids the
// writer and reader hand out.
#pragma once

#include <platform/guid.h>

#include <span>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace corvane {

class XMLSerialize;

enum class StoredType { String, Integer, Double, Boolean };

// One value element: its name, its encoding and the field that receives it. Tables are static
// per class, which costs nothing per object.
struct StoredProperty {
  std::u16string_view element;
  StoredType type;
  void* (*field)(XMLSerialize* object);
};

template <class Class, auto Member>
void* StoredField(XMLSerialize* object) {
  return &(static_cast<Class*>(object)->*Member);
}

using WrittenObjects = std::vector<XMLSerialize*>;

class XMLSerialize {
 public:
  static constexpr IID kFacetId = {0x6138EC77, 0xFFC2, 0x4CBE, {0x89, 0x19, 0xC4, 0xFD, 0xA8, 0xAF, 0xD4, 0xEA}};

  XMLSerialize() = default;
  XMLSerialize(const XMLSerialize&) = delete;
  XMLSerialize& operator=(const XMLSerialize&) = delete;
  virtual ~XMLSerialize();

  // The class's stored properties, a base class's entries first. Collections declare none.
  virtual std::span<const StoredProperty> DeclareProperties() const { return {}; }
  // Writes the object under parent; numbering and the written list belong to the write under way.
  virtual HRESULT WriteXml(_xmlNode* parent, LONG* idCounter, WrittenObjects* written);
  // Offered every child element while the object is read; the base claims nothing.
  virtual HRESULT ReadChild(_xmlNode* child);

  _xmlDoc* Document() const { return document_; }
  _xmlNode* CurrentNode() const { return currentNode_; }
  void SetCurrentNode(_xmlNode* node) { currentNode_ = node; }

  LONG assignedId = 0;
  LONG definedId = 0;
  LONG referencedId = 0;

 protected:
  // Only the store keeps a document of its own: it holds the tree that is written and read.
  // Other objects create their nodes through the store's document while it writes.
  void CreateDocument();

 private:
  _xmlDoc* document_ = nullptr;
  _xmlNode* currentNode_ = nullptr;
};

}  // namespace corvane
