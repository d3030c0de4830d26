// A Python object for one object of the store. It holds the object's references, so it stays
// valid whatever else lets go of the object (the store included), and there is one while it is
// alive for each object identity, so `is` holds between two reads of the same reference.
#pragma once

#include "python/src/type_model.h"

#include <platform/com_ptr.h>

#include <pybind11/pybind11.h>

namespace corvane_python {

namespace py = pybind11;
using cvplat::ComPtr;

class ComObject {
 public:
  // Takes identity (the object's IUnknown) and its dispatch interface; registers itself.
  ComObject(ComPtr<IUnknown> identity, ComPtr<IDispatch> dispatch, const ClassInfo& cls);
  virtual ~ComObject();
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  IUnknown* identity() const { return identity_.get(); }
  IDispatch* dispatch() const { return dispatch_.get(); }
  const ClassInfo& cls() const { return *cls_; }

  // A property's value, as the Python type its declared type maps to.
  py::object Get(const PropertyInfo& property) const;
  void Set(const PropertyInfo& property, const py::handle& value) const;
  py::object GetNamed(std::string_view storeName) const;

 private:
  ComPtr<IUnknown> identity_;
  ComPtr<IDispatch> dispatch_;
  const ClassInfo* cls_;
  // A collection keeps the object it belongs to alive: the store empties an object's
  // collections when the object goes, so `Store.open(p).sessions` would be empty at once.
  mutable py::object owner_;
};

// The Python object for any object of the store (None for null): the living one when there is
// one, else a new one of its class.
py::object Wrap(IUnknown* object);
// A new object of a class, in no store yet, as the store creates it.
ComPtr<IDispatch> CreateObject(const ClassInfo& cls);

// Makes the wrapper of a new object of class index i (see classes.cpp).
using Maker = ComObject* (*)(ComPtr<IUnknown> identity, ComPtr<IDispatch> dispatch, const ClassInfo& cls);
void SetMakers(std::vector<Maker> makers);

}  // namespace corvane_python
