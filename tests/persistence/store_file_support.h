// Store files in tests: a fixture whose registry names a data folder of its own (with the shipped
// schema, or a schema the test writes), file helpers, the composed descriptions of Serialize and
// Deserialize failures, and an outline of a written document for comparing element structure.
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <platform/text.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entries/session_collection_support.h"
#include "support/file_text.h"

namespace persistence_testing {

using namespace entries_testing;
namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::WriteAll;

constexpr const char* kShippedSchema = CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd";
constexpr const char* kSchemaName = "ZelConfigurationStore_1-6.xsd";
inline const std::u16string kStoreSource = u"Corvane.ZelConfigStore.1";


inline std::u16string Wide(const fs::path& file) { return cvplat::ToUtf16(file.string()); }

// "Corvane.ZelConfigStore.1: <operation> failed.  <detail> ", the standard composition.
inline std::string StoreFailure(std::u16string_view operation, std::u16string_view detail) {
  return cvplat::ToUtf8(kStoreSource + u": " + std::u16string(operation) + u" failed.  " +
                        std::u16string(detail) + u" ");
}
// The wrapped composition around the description a lower layer left.
inline std::string Wrapped(std::u16string_view operation, const std::string& inner) {
  return cvplat::ToUtf8(kStoreSource + u": " + std::u16string(operation) + u" failed.  ") + inner + " ";
}

// Names of the files in a folder, sorted. The resolve index a save leaves beside a store file
// (".NAME.resolve-index") is a cache, not a file of the save, and is left out.
inline std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".resolve-index")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ----- Outline of a written document -----

struct XmlDocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocDeleter>;

inline XmlDoc ParseText(const std::string& text) {
  return XmlDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "store.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

inline std::string NameOf(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

inline std::vector<xmlNode*> ElementChildren(const xmlNode* node) {
  std::vector<xmlNode*> children;
  for (xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) children.push_back(child);
  }
  return children;
}

inline xmlNode* ChildNamed(const xmlNode* node, std::string_view name) {
  for (xmlNode* child : ElementChildren(node)) {
    if (NameOf(child) == name) return child;
  }
  return nullptr;
}

inline std::string Attributes(const xmlNode* node) {
  std::string text;
  for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
    text += " " + std::string(reinterpret_cast<const char*>(attribute->name)) + "=" +
            reinterpret_cast<const char*>(value);
    xmlFree(value);
  }
  return text;
}

// One line per element: two blanks per level, the name, the attributes, and for an element
// without element children "=" and its text.
inline void Outline(const xmlNode* node, int depth, std::string* out) {
  *out += std::string(2 * depth, ' ') + NameOf(node) + Attributes(node);
  const auto children = ElementChildren(node);
  if (children.empty()) {
    xmlChar* text = xmlNodeGetContent(node);
    *out += "=" + std::string(text ? reinterpret_cast<const char*>(text) : "");
    xmlFree(text);
  }
  *out += "\n";
  for (const xmlNode* child : children) Outline(child, depth + 1, out);
}

inline std::string Outline(const xmlNode* node) {
  std::string out;
  if (node) Outline(node, 0, &out);
  return out;
}

// The names of an element's element children, joined by blanks.
inline std::string ChildNames(const xmlNode* node) {
  std::string names;
  if (!node) return "<none>";
  for (const xmlNode* child : ElementChildren(node)) names += (names.empty() ? "" : " ") + NameOf(child);
  return names;
}

// Every element that carries an identity attribute, in document order: "parent/name attr=value".
inline void Identities(const xmlNode* node, std::vector<std::string>* out) {
  for (const xmlNode* child : ElementChildren(node)) {
    if (child->properties) out->push_back(NameOf(node) + "/" + NameOf(child) + Attributes(child));
    Identities(child, out);
  }
}

// ----- Fixture -----

class StoreFileTest : public SessionStoreTest {
 protected:
  void SetUp() override {
    fs::create_directories(Work());
    ConfigureRegistry();
    SessionStoreTest::SetUp();
  }
  // The data folder with the shipped schema in it, the same in both registry views.
  virtual void ConfigureRegistry() { UseDataFolder(kShippedSchema); }

  fs::path Data() const { return registry_.folder() / "data"; }
  fs::path Work() const { return registry_.folder() / "work"; }
  fs::path SchemaPath() const { return Data() / kSchemaName; }

  // Creates the data folder, copies schema into it (none when null) and names it in both views.
  void UseDataFolder(const char* schema) {
    fs::create_directories(Data());
    if (schema) fs::copy_file(schema, SchemaPath(), fs::copy_options::overwrite_existing);
    registry_.SetBoth("SOFTWARE\\ZEL", "ZelDataDir", Data().string());
  }
  void WriteSchema(std::string_view text) {
    fs::create_directories(Data());
    WriteAll(SchemaPath(), text);
  }

  HRESULT SerializeTo(IZelConfigStore* store, const fs::path& file) {
    return store->Serialize(Bstr(Wide(file)).get());
  }
  HRESULT DeserializeFrom(IZelConfigStore* store, const fs::path& file) {
    return store->Deserialize(Bstr(Wide(file)).get());
  }
  HRESULT Serialize(const fs::path& file) { return SerializeTo(store_.get(), file); }
  HRESULT Deserialize(const fs::path& file) { return DeserializeFrom(store_.get(), file); }

  // Writes text into a file of the work folder and reads it into the fixture's store.
  HRESULT DeserializeText(std::string_view text, const char* name = "input.xml") {
    WriteAll(Work() / name, text);
    return Deserialize(Work() / name);
  }

  // Serializes the fixture's store and parses what was written.
  XmlDoc Written(const char* name = "out.xml") {
    const fs::path file = Work() / name;
    EXPECT_EQ(Serialize(file), S_OK) << testing_support::TakeDescription();
    XmlDoc doc = ParseText(ReadAll(file));
    EXPECT_TRUE(doc) << "the written file is not well-formed";
    return doc;
  }

  static std::string Description() { return testing_support::TakeDescription(); }
  static std::string Source() { return Bstr(testing_support::TakeErrorRecord().source).utf8(); }

  template <class Collection>
  static LONG Count(Collection* collection) {
    return CountOf(collection);
  }
  LONG Total() {
    const StoreHandle main = Main();
    return Count(main.Apis().get()) + Count(main.Modules().get()) + Count(main.Assets().get()) +
           Count(main.DriverSessions().get()) + Count(main.Sessions().get()) + Count(main.LogicalNames().get());
  }
};

// A schema that accepts any content below a root named ZelConfigStore or OtherRoot, attributes
// included, so that documents the shipped schema refuses reach the reader.
constexpr std::string_view kPermissiveSchema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:complexType name="Anything" mixed="true">
    <xs:sequence>
      <xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/>
    </xs:sequence>
    <xs:anyAttribute processContents="skip"/>
  </xs:complexType>
  <xs:element name="ZelConfigStore" type="Anything"/>
  <xs:element name="OtherRoot" type="Anything"/>
</xs:schema>
)";

// A root whose Description must be "Fixed"; everything else is let through.
constexpr std::string_view kFixedDescriptionSchema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="ZelConfigStore">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Name" type="xs:string" minOccurs="0"/>
        <xs:element name="Description">
          <xs:simpleType>
            <xs:restriction base="xs:string"><xs:enumeration value="Fixed"/></xs:restriction>
          </xs:simpleType>
        </xs:element>
        <xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

}  // namespace persistence_testing
