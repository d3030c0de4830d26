// The classes of the store as the type library describes them: every creatable class, its
// default interface and that interface's properties (its own and those of the interfaces it
// extends), with the snake_case names Python users see. Read once, when the module loads, so
// that the store's type information stays the one description of what an object offers.
#pragma once

#include <corvane/corvane.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvane_python {

// What a property's values are, as far as Python sees them.
enum class ValueType { Text, Integer, Real, Boolean, Object };

struct PropertyInfo {
  std::string storeName;   // "IOResourceDescriptor"
  std::string pythonName;  // "io_resource_descriptor"
  DISPID id = 0;
  ValueType type = ValueType::Text;
  std::string interfaceName;  // an Object's declared interface ("IZelSession")
  bool readable = false;
  WORD writeFlag = 0;  // DISPATCH_PROPERTYPUT or DISPATCH_PROPERTYPUTREF; 0 when read-only
};

// A collection's members, by dispatch identifier, and the key parts its Item takes after the
// index (a published API's versions and type), named as the element's properties.
struct CollectionMembers {
  DISPID count = 0, item = 0, add = 0, remove = 0, newEnum = 0;
  std::vector<std::string> extraKeyParts;
  std::vector<ValueType> extraKeyTypes;
  std::string elementInterface;  // what Item gives ("IZelHardwareAsset")
};

struct ClassInfo {
  std::string name;  // the class without the library's prefix ("HardwareAsset")
  CLSID clsid{};
  IID iid{};         // its default interface
  bool isCollection = false;
  std::vector<PropertyInfo> properties;
  CollectionMembers members;  // collections only

  const PropertyInfo* Find(std::string_view pythonName) const;
  const PropertyInfo* FindStoreName(std::string_view storeName) const;
};

// Every class of the library, in the type library's order; throws std::runtime_error when the
// library cannot describe itself.
const std::vector<ClassInfo>& Classes();
// The class whose default interface is iid; null for none.
const ClassInfo* ClassOfInterface(const IID& iid);
const ClassInfo* ClassNamed(std::string_view name);

// "IOResourceDescriptor" -> "io_resource_descriptor", "ModulePath64" -> "module_path64",
// "PublishedAPIs" -> "published_apis".
std::string SnakeCase(std::string_view name);

}  // namespace corvane_python
