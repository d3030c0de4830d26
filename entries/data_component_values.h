// The kind-specific members of the value kinds, by the value's type: Value alone (Boolean,
// String, APIReference) or Units then Value (Integer, Real).
#pragma once

#include "entries/data_component_impl.h"

namespace corvane {

// How a value of type T is kept and written to the store file.
template <class T>
struct ValueStorage;
template <>
struct ValueStorage<VARIANT_BOOL> {
  using Field = VARIANT_BOOL;
  static constexpr StoredType kStoredAs = StoredType::Boolean;
};
template <>
struct ValueStorage<LONG> {
  using Field = LONG;
  static constexpr StoredType kStoredAs = StoredType::Integer;
};
template <>
struct ValueStorage<DOUBLE> {
  using Field = DOUBLE;
  static constexpr StoredType kStoredAs = StoredType::Double;
};
template <>
struct ValueStorage<BSTR> {
  using Field = cvplat::Bstr;  // a null value stays null
  static constexpr StoredType kStoredAs = StoredType::String;
};

// Value, stored exactly as passed, under the DISPID ValueId.
template <class Derived, class I, class T, DISPID ValueId = 9>
class ValueComponent : public DataComponentImpl<Derived, I> {
 public:
  HRESULT get_Value(T* pVal) override { return this->GetField(value_, pVal, u"get_Value"); }
  HRESULT put_Value(T newVal) override { return this->StoreField(value_, newVal); }

  HRESULT ConstructKind() {
    if constexpr (std::is_same_v<T, BSTR>) value_ = cvplat::Bstr(u"");
    return S_OK;
  }
  static constexpr auto KindDispatch() {
    return std::array{CVPLAT_DISP_GET(I, "Value", ValueId, get_Value),
                      CVPLAT_DISP_PUT(I, "Value", ValueId, put_Value)};
  }
  static constexpr auto KindProperties() {
    return std::array{StoredProperty{u"Value", ValueStorage<T>::kStoredAs,
                                     &StoredField<ValueComponent, &ValueComponent::value_>}};
  }

 protected:
  typename ValueStorage<T>::Field value_{};
};

// Units (any string but null, DISPID 9) followed by Value (DISPID 10).
template <class Derived, class I, class T>
class MeasuredComponent : public ValueComponent<Derived, I, T, 10> {
  using Base = ValueComponent<Derived, I, T, 10>;

 public:
  HRESULT get_Units(BSTR* pVal) override { return this->GetField(units_, pVal, u"get_Units"); }
  HRESULT put_Units(BSTR newVal) override {
    if (!newVal) return this->Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_Units");
    return this->StoreField(units_, newVal);
  }

  HRESULT ConstructKind() {
    units_ = cvplat::Bstr(u"");
    return Base::ConstructKind();
  }
  static constexpr auto KindDispatch() {
    return JoinedTable(std::array{CVPLAT_DISP_GET(I, "Units", 9, get_Units),
                             CVPLAT_DISP_PUT(I, "Units", 9, put_Units)},
                  Base::KindDispatch());
  }
  static constexpr auto KindProperties() {
    return JoinedTable(std::array{StoredProperty{u"Units", StoredType::String,
                                            &StoredField<MeasuredComponent, &MeasuredComponent::units_>}},
                  Base::KindProperties());
  }

 protected:
  cvplat::Bstr units_;
};

}  // namespace corvane
