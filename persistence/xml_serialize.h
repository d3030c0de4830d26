// Base of every object that takes part in the store file: its stored-property table (the value
// elements the reader fills by name), the write and read operations each class supplies, and the
// ids the writer and reader hand out.
#pragma once

#include <platform/com_ptr.h>
#include <platform/guid.h>
#include <platform/xml_writer.h>

#include "persistence/reference_table.h"

#include <initializer_list>
#include <unordered_map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Thrown by the writer for a value that a store file cannot hold: a character XML 1.0 does not
// allow (most control characters, U+FFFE, U+FFFF) or half of a surrogate pair. Such a value would
// make a file no reader accepts, or come back changed, so the write stops instead.
class UnwritableValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One write under way: the last reference id handed out and every object that received one
// (their ids are reset when the write ends, however it ends).
struct WriteContext {
  LONG idCounter = 0;
  WrittenObjects written;
};

// One read under way: every object defined so far, by reference id.
struct ReadContext {
  ReferenceTable references;
};

// What loading an object element found when the element was a reference.
struct ReferenceOutputs {
  IUnknown* object = nullptr;  // not counted: the reference table holds it
  LONG id = 0;
};

class XMLSerialize {
 public:
  static constexpr IID kFacetId = {0x6138EC77, 0xFFC2, 0x4CBE, {0x89, 0x19, 0xC4, 0xFD, 0xA8, 0xAF, 0xD4, 0xEA}};

  XMLSerialize() = default;
  XMLSerialize(const XMLSerialize&) = delete;
  XMLSerialize& operator=(const XMLSerialize&) = delete;
  virtual ~XMLSerialize();

  // The class's stored properties, a base class's entries first. Collections declare none.
  virtual std::span<const StoredProperty> DeclareProperties() const { return {}; }
  // Writes the object's element into parent, the innermost element open.
  virtual HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context);
  // Offered every node below the object's element before the generic walk; sets claimed when the
  // object took the node. The base claims nothing.
  virtual HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed);

  LONG assignedId = 0;
  LONG definedId = 0;
  LONG referencedId = 0;

 protected:
  // --- write helpers ---------------------------------------------------------------------------

  // Opens the object's element in parent with its identity attribute: "id" and a new reference
  // id the first time the object is written (definition set), "idref" after that. The element
  // closes when the returned handle goes.
  cvplat::xml::OpenElement BeginObject(cvplat::xml::OpenElement& parent, WriteContext& context,
                                       std::string_view element, bool* definition);
  bool WrittenBefore() const { return assignedId > 0; }
  // Every value element of the stored-property table, in its order.
  void WriteAllValues(cvplat::xml::OpenElement& parent, WriteContext& context);
  // Value elements from the stored-property table, in the order given.
  void WriteValues(cvplat::xml::OpenElement& parent, WriteContext& context,
                   std::initializer_list<std::u16string_view> elements);
  void WriteValue(cvplat::xml::OpenElement& parent, WriteContext& context, const StoredProperty& property);
  // Value elements for values that are not stored properties.
  static void WriteText(cvplat::xml::OpenElement& parent, WriteContext& context, std::string_view element,
                        std::u16string_view value);
  static void WriteInteger(cvplat::xml::OpenElement& parent, WriteContext& context, std::string_view element,
                           LONG value);
  // Writes a collection or an object this one holds (none writes nothing).
  static HRESULT WriteChild(cvplat::xml::OpenElement& parent, WriteContext& context, XMLSerialize* child) {
    return child ? child->WriteXml(parent, context) : S_OK;
  }
};

// Stores text in the object's property named name (a value element or an attribute). False when
// the name is no stored property; "id" and "idref" set the object's ids.
bool LoadProperty(XMLSerialize& object, std::string_view name, std::string_view text);

// The generic walk of one node into an object: the object's own claims first, then identity
// attributes (a reference ends the walk when outputs are given), then the object's value elements
// and, through unknown elements, anything further down. identity is the object's counted
// reference for the reference table.
HRESULT LoadNode(XMLSerialize& object, _xmlNode* node, ReadContext& context, ReferenceOutputs* outputs,
                 IUnknown* identity);

// The name of a node (UTF-8), and whether it is the given element name, exactly or in part.
std::string_view NodeName(const _xmlNode* node);
bool ElementIs(std::string_view name, std::u16string_view element);
bool ElementContains(std::string_view name, std::u16string_view part);

}  // namespace corvane
