// One Python class per class of the store's type library, each with its properties as
// attributes in snake_case; collections get the container protocol and the store its file and
// resolution calls. Each class needs its own C++ type for pybind11, hence the numbered slots.
#include "python/src/classes.h"

#include "python/src/collections.h"
#include "python/src/store.h"

#include <corvane/interface_traits.h>

#include <stdexcept>
#include <utility>

namespace corvane_python {
namespace {

template <size_t K>
struct Slot final : ComObject {
  using ComObject::ComObject;
};

// Upper limit on the store's classes: Slot, Make and DefineSlot are instantiated for 0 to 39
// whether used or not. A 41st class makes DefineSlots throw until this is raised.
constexpr size_t kSlots = 40;

// The Python name: the store itself is corvane.Store.
std::string PythonName(const ClassInfo& cls) { return cls.iid == IID_IZelConfigStore ? "Store" : cls.name; }

// An object named x of a class Thing shows as <corvane.Thing 'x'>, the quotes coming from Python's
// own repr, and a collection Things of three as <corvane.Things of 3>. Both the name and the
// length are asked of the store at that moment, so a repr can raise what those calls raise.
std::string Repr(const ComObject& self) {
  std::string text = "<corvane." + PythonName(self.cls());
  if (self.cls().FindStoreName("Name") && !self.cls().isCollection) {
    py::object name = self.GetNamed("Name");
    text += " " + std::string(py::repr(name));
  }
  if (self.cls().isCollection) text += " of " + std::to_string(CollectionLength(self));
  return text + ">";
}

// The accessors keep a pointer into cls.properties, not a copy, so the class table must neither
// move nor be freed while the Python classes exist.
template <class Bound>
void AddProperties(Bound& bound, const ClassInfo& cls) {
  for (const PropertyInfo& property : cls.properties) {
    const PropertyInfo* p = &property;
    py::cpp_function get([p](const ComObject& self) { return self.Get(*p); });
    if (property.writeFlag) {
      py::cpp_function set([p](const ComObject& self, const py::object& value) { self.Set(*p, value); });
      bound.def_property(property.pythonName.c_str(), get, set);
    } else {
      bound.def_property_readonly(property.pythonName.c_str(), get);
    }
  }
}

template <class Bound>
void AddCollectionMethods(Bound& bound) {
  bound.def("__len__", &CollectionLength)
      .def("__iter__", &CollectionIterate)
      .def("__getitem__", &CollectionItem)
      .def("__contains__", &CollectionContains)
      .def("get", &CollectionGet, py::arg("key"), py::arg("default") = py::none())
      .def("add", &CollectionAdd, py::arg("obj"))
      .def("remove", &CollectionRemove, py::arg("key"));
}

template <class Bound>
void AddStoreMethods(Bound& bound) {
  bound.def_static("open", &OpenStore, py::arg("path") = py::none())
      .def("save", &SaveStore, py::arg("path") = py::none())
      .def("resolve", &Resolve, py::arg("name"));
}

// Wraps an object that already exists, unlike the constructor in DefineSlot, which creates one.
// The caller owns the result. The signature is the same for every K, so the makers fit in one
// vector.
template <size_t K>
ComObject* Make(ComPtr<IUnknown> identity, ComPtr<IDispatch> dispatch, const ClassInfo& cls) {
  return new Slot<K>(std::move(identity), std::move(dispatch), cls);
}

template <size_t K>
void DefineSlot(py::module_& module, const ClassInfo& cls) {
  py::class_<Slot<K>, ComObject> bound(module, PythonName(cls).c_str());
  const ClassInfo* c = &cls;
  // A collection gets no constructor, so calling its class from Python raises TypeError.
  if (!cls.isCollection) {
    // A new object, in no store yet, with any property given by keyword.
    bound.def(py::init([c](const py::kwargs& properties) {
      ComPtr<IDispatch> dispatch = CreateObject(*c);
      ComPtr<IUnknown> identity;
      // COM gives one IUnknown pointer per object whichever interface is asked, which is what lets
      // CollectionContains compare identities.
      dispatch->QueryInterface(IID_IUnknown, identity.put_void());
      // Held here until every keyword is set, so that an unknown name or a refused value frees the
      // half-filled object; release() then hands it to pybind11.
      auto made = std::make_unique<Slot<K>>(std::move(identity), std::move(dispatch), *c);
      for (const auto& [key, value] : properties) {
        const std::string name = py::cast<std::string>(key);
        const PropertyInfo* property = c->Find(name);
        if (!property || !property->writeFlag)
          throw py::type_error(PythonName(*c) + "() has no settable property " + name);
        made->Set(*property, value);
      }
      return made.release();
    }));
  }
  AddProperties(bound, cls);
  if (cls.isCollection) AddCollectionMethods(bound);
  if (cls.iid == IID_IZelConfigStore) AddStoreMethods(bound);
}

// The fold runs left to right, so makers[i] belongs to classes[i]. With three classes, K of 0 to 2
// each define one and 3 to 39 do nothing.
template <size_t... K>
std::vector<Maker> DefineSlots(py::module_& module, std::index_sequence<K...>) {
  const auto& classes = Classes();
  // Checked before anything is defined; without it the classes past the last slot would be left
  // out silently.
  if (classes.size() > sizeof...(K)) throw std::runtime_error("the store has more classes than the module has room for");
  std::vector<Maker> makers;
  ((K < classes.size() ? (DefineSlot<K>(module, classes[K]), makers.push_back(&Make<K>)) : void()), ...);
  return makers;
}

}  // namespace

// What the stubs are written from: (class, is a collection, [(property, type, settable, store's
// name, an object's interface)], a collection's element interface).
py::list Describe() {
  // Indexed by the numeric value of the property's type, so the order must follow that enumeration
  // and a new type needs its name at the same place.
  static const char* const kTypes[] = {"str", "int", "float", "bool", "Object"};
  py::list classes;
  for (const ClassInfo& cls : Classes()) {
    py::list properties;
    for (const PropertyInfo& property : cls.properties)
      properties.append(py::make_tuple(property.pythonName, kTypes[static_cast<int>(property.type)],
                                       property.writeFlag != 0, property.storeName, property.interfaceName));
    classes.append(py::make_tuple(PythonName(cls), cls.isCollection, properties, cls.members.elementInterface));
  }
  return classes;
}

void DefineClasses(py::module_& module) {
  module.def("describe", &Describe, "The classes and their properties, as the type library gives them.");
  // Must be registered before the slots: each names ComObject as its base, and pybind11 refuses a
  // class whose base it does not know.
  py::class_<ComObject>(module, "Object", "An object of the store.")
      .def("__repr__", &Repr);
  SetMakers(DefineSlots(module, std::make_index_sequence<kSlots>()));
}

}  // namespace corvane_python
