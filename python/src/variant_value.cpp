/*
 * Converts values between Python objects and VARIANTs, and makes late-bound calls through
 * IDispatch. ToVariant and IndexVariant fill a variant that the caller owns and has to clear;
 * Invoke borrows such variants for one call, then passes the result to FromVariant or raises the
 * failure through RaiseStatus. Both filling functions begin with VariantInit, so a throw part way
 * leaves a variant that can still be cleared, but whatever the variant held before is overwritten
 * without being released.
 */
#include "python/src/variant_value.h"

#include "python/src/com_object.h"
#include "python/src/errors.h"

#include <platform/bstr_string.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace corvane_python {
namespace {

[[noreturn]] void WrongType(const std::string& what, const char* wanted, const py::handle& value) {
  throw py::type_error(what + " takes " + wanted + ", not " + std::string(py::str(py::type::handle_of(value).attr("__name__"))));
}

// The string is detached from its Bstr, so the variant that receives it becomes the owner.
BSTR NewText(const py::handle& value) {
  const std::string text = value.cast<std::string>();
  return cvplat::Bstr::FromUtf8(text).detach();
}

}  // namespace

py::object FromVariant(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: return py::none();
    case VT_BSTR: {
      const std::string text = cvplat::Bstr::CopyOf(value.bstrVal).utf8();
      return py::str(text);
    }
    case VT_I4: return py::int_(value.lVal);
    case VT_INT: return py::int_(value.intVal);
    case VT_R8: return py::float_(value.dblVal);
    // Any nonzero value counts as true, not just VARIANT_TRUE, which is -1.
    case VT_BOOL: return py::bool_(value.boolVal != VARIANT_FALSE);
    case VT_DISPATCH: return Wrap(value.pdispVal);
    case VT_UNKNOWN: return Wrap(value.punkVal);
    default: throw py::type_error("the store gave a value of variant type " + std::to_string(value.vt));
  }
}

void ToVariant(const py::handle& value, ValueType type, const std::string& what, VARIANT* out) {
  VariantInit(out);
  switch (type) {
    case ValueType::Text:
      if (!py::isinstance<py::str>(value)) WrongType(what, "a str", value);
      out->bstrVal = NewText(value);
      out->vt = VT_BSTR;
      return;
    case ValueType::Integer: {
      // Python's bool is a subclass of int, so True would pass the int test and be stored as 1
      // without the second check.
      if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value)) WrongType(what, "an int", value);
      const long long number = value.cast<long long>();
      // The value is read wider than LONG so that the range can be checked before narrowing:
      // 2147483648 is one past the maximum and raises ValueError.
      if (number < std::numeric_limits<LONG>::min() || number > std::numeric_limits<LONG>::max())
        throw py::value_error(what + " takes a 32-bit int; " + std::to_string(number) + " is out of range");
      out->lVal = static_cast<LONG>(number);
      out->vt = VT_I4;
      return;
    }
    case ValueType::Real:
      if (py::isinstance<py::bool_>(value) || !(py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value)))
        WrongType(what, "a float", value);
      out->dblVal = value.cast<double>();
      out->vt = VT_R8;
      return;
    case ValueType::Boolean:
      if (!py::isinstance<py::bool_>(value)) WrongType(what, "a bool", value);
      out->boolVal = value.cast<bool>() ? VARIANT_TRUE : VARIANT_FALSE;
      out->vt = VT_BOOL;
      return;
    case ValueType::Object:
      // None becomes a null VT_DISPATCH rather than VT_EMPTY. The pointer is null before the type
      // check, so clearing after a throw releases nothing.
      out->vt = VT_DISPATCH;
      out->pdispVal = nullptr;
      if (value.is_none()) return;
      if (!py::isinstance<ComObject>(value)) WrongType(what, "an object of the store", value);
      out->pdispVal = value.cast<ComObject&>().dispatch();
      // VariantClear releases the pointer later, so the variant needs a reference of its own.
      out->pdispVal->AddRef();
      return;
  }
}

void IndexVariant(const py::handle& value, VARIANT* out) {
  VariantInit(out);
  if (py::isinstance<py::str>(value)) {
    out->bstrVal = NewText(value);
    out->vt = VT_BSTR;
  } else {
    out->lVal = value.cast<LONG>();
    out->vt = VT_I4;
  }
}

py::object Invoke(IDispatch* target, DISPID id, WORD flags, VARIANT* argumentsInOrder, UINT count) {
  // The call takes its arguments last first.
  std::vector<VARIANT> reversed(argumentsInOrder, argumentsInOrder + count);
  std::reverse(reversed.begin(), reversed.end());
  // A property put must name its new value DISPID_PROPERTYPUT, and named arguments come first in
  // the array. Reversing puts the value there: {index, value} becomes {value, index}.
  DISPID named = DISPID_PROPERTYPUT;
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  DISPPARAMS params{reversed.data(), put ? &named : nullptr, count, put ? 1u : 0u};
  Variant result;
  EXCEPINFO info{};
  UINT badArgument = 0;
  const HRESULT hr = target->Invoke(id, GUID_NULL, 0, flags, &params, put ? nullptr : &result.v, &info, &badArgument);
  if (FAILED(hr)) {
    // Frees the strings when the block is left, also when RaiseStatus throws.
    struct Cleared {
      EXCEPINFO* info;
      ~Cleared() {
        SysFreeString(info->bstrSource);
        SysFreeString(info->bstrDescription);
        SysFreeString(info->bstrHelpFile);
      }
    } cleared{&info};
    // Only an exception comes with the member's record; a refused call (a member or argument
    // the dispatch table does not take) leaves none, and an older one on the thread is not its.
    if (hr != DISP_E_EXCEPTION) {
      info = EXCEPINFO{};
      info.scode = hr;
    }
    RaiseStatus(hr, &info);
  }
  return put ? py::none() : FromVariant(result.v);
}

}  // namespace corvane_python
