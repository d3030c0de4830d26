/*
 * Wraps the store's COM objects for Python and reads and writes their properties through
 * late-bound calls. Wrap reduces an object to its IUnknown and looks that up in the shared Living
 * map; on a miss it finds the class from type information and lets the maker at the class's index
 * in Classes() build the wrapper. The wrapper's constructor and destructor keep the map in step.
 * SetMakers has to run before the first Wrap, since the lookup of a maker throws on an empty
 * table.
 */
#include "python/src/com_object.h"

#include "python/src/errors.h"
#include "python/src/variant_value.h"

#include <platform/typeinfo.h>

#include <memory>
#include <unordered_map>

namespace corvane_python {
namespace {

// Object identity -> its living wrapper. Each wrapper removes itself when Python frees it, so
// the map never keeps one alive; touched only with the GIL held.
std::unordered_map<IUnknown*, ComObject*>& Living() {
  // Allocated and never deleted, so a wrapper destroyed during process teardown still finds a
  // valid map.
  static auto* living = new std::unordered_map<IUnknown*, ComObject*>();
  return *living;
}

std::vector<Maker>& Makers() {
  static auto* makers = new std::vector<Maker>();
  return *makers;
}

// The class of an object, by its most derived interface. Objects of one implementation share
// their first slot table, so the answer is kept per table and asked once.
const ClassInfo& ClassOf(IDispatch* object) {
  static auto* known = new std::unordered_map<const void*, const ClassInfo*>();
  // A COM object starts with the pointer to its slot table, which serves as the cache key.
  const void* table = *reinterpret_cast<void* const*>(object);
  if (auto at = known->find(table); at != known->end()) return *at->second;
  ComPtr<ITypeInfo> info;
  Check(object->GetTypeInfo(0, 0, info.put()));
  TYPEATTR* attr = nullptr;
  Check(info->GetTypeAttr(&attr));
  const ClassInfo* cls = ClassOfInterface(attr->guid);
  info->ReleaseTypeAttr(attr);
  if (!cls) throw py::type_error("an object of a class the store's type library does not describe");
  known->emplace(table, cls);
  return *cls;
}

}  // namespace

ComObject::ComObject(ComPtr<IUnknown> identity, ComPtr<IDispatch> dispatch, const ClassInfo& cls)
    : identity_(std::move(identity)), dispatch_(std::move(dispatch)), cls_(&cls) {
  // emplace leaves an existing entry for the same identity alone, which is why the destructor
  // checks that the entry is its own before erasing it.
  Living().emplace(identity_.get(), this);
}

ComObject::~ComObject() {
  auto& living = Living();
  if (auto at = living.find(identity_.get()); at != living.end() && at->second == this) living.erase(at);
}

py::object ComObject::Get(const PropertyInfo& property) const {
  if (!property.readable) throw py::attribute_error(property.pythonName + " cannot be read");
  py::object value = Invoke(dispatch_.get(), property.id, DISPATCH_PROPERTYGET, nullptr, 0);
  if (property.type == ValueType::Object && py::isinstance<ComObject>(value)) {
    const ComObject& child = value.cast<const ComObject&>();
    // Casting this finds the Python object already registered for it, so the child holds a counted
    // reference to its parent. An owner once set is kept on later reads.
    if (child.cls().isCollection && !child.owner_) child.owner_ = py::cast(this, py::return_value_policy::reference);
  }
  return value;
}

void ComObject::Set(const PropertyInfo& property, const py::handle& value) const {
  if (!property.writeFlag) throw py::attribute_error(property.pythonName + " is read-only");
  Variant argument;
  ToVariant(value, property.type, property.pythonName, &argument.v);
  Invoke(dispatch_.get(), property.id, property.writeFlag, &argument.v, 1);
}

py::object ComObject::GetNamed(std::string_view storeName) const {
  const PropertyInfo* property = cls_->FindStoreName(storeName);
  if (!property) throw py::attribute_error(cls_->name + " has no " + std::string(storeName));
  return Get(*property);
}

py::object Wrap(IUnknown* object) {
  if (!object) return py::none();
  ComPtr<IUnknown> identity;
  // COM guarantees one IUnknown pointer per object whichever interface is asked, so only this
  // pointer can be compared as identity.
  Check(object->QueryInterface(IID_IUnknown, identity.put_void()));
  auto& living = Living();
  if (auto at = living.find(identity.get()); at != living.end())
    return py::cast(at->second, py::return_value_policy::reference);
  ComPtr<IDispatch> dispatch;
  Check(object->QueryInterface(IID_IDispatch, dispatch.put_void()));
  const ClassInfo& cls = ClassOf(dispatch.get());
  // cls refers to an element of the Classes() vector, so the pointer difference is its index; a
  // copy of the ClassInfo would break this.
  const size_t index = static_cast<size_t>(&cls - Classes().data());
  std::unique_ptr<ComObject> made(Makers().at(index)(std::move(identity), std::move(dispatch), cls));
  // made owns the wrapper until the cast has returned, so an exception before that does not leak
  // it.
  py::object wrapped = py::cast(made.get(), py::return_value_policy::take_ownership);
  made.release();
  return wrapped;
}

ComPtr<IDispatch> CreateObject(const ClassInfo& cls) {
  ComPtr<IDispatch> object;
  Check(CoCreateInstance(cls.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.put_void()));
  return object;
}

void SetMakers(std::vector<Maker> makers) { Makers() = std::move(makers); }

}  // namespace corvane_python
