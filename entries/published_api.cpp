/*
 * Holds the four values that make up a published API's key and keeps the collections holding it in
 * agreement when one changes. The Name and Type setters go through SetKeyText, which demands a
 * value; the version setters go straight to StoreKeyPart. There the old and new keys are built
 * around a swap of the field, the owners are notified, and a refusal swaps the field back. Two
 * tables expose the same four properties to automation and to persistence.
 */
#include "entries/published_api.h"

#include <array>
#include <utility>

#include "entries/published_api_collection.h"
#include "entries/property_access.h"

namespace corvane {

// Both texts start as empty strings; SetKeyText takes an empty field to mean that no value was set
// yet.
HRESULT ZelPublishedAPI::FinalConstruct() {
  name_ = cvplat::Bstr(u"");
  type_ = cvplat::Bstr(u"");
  return AggregateFreeThreadedMarshaler();
}

HRESULT ZelPublishedAPI::Report(HRESULT code, std::u16string_view operation,
                                std::u16string_view detail) const {
  return ReportError(kClassId, code, operation, detail);
}

std::u16string ZelPublishedAPI::CollectionKey() const {
  return PublishedApiKey(name_.view(), majorVersion_, minorVersion_, type_.view());
}

// With the key Dmm.1.0.COM and a new major version of 2, the owners are asked to move the element
// to Dmm.2.0.COM. If they refuse, the field is 1 again and the error detail is Dmm.2.0.COM.
template <class Value>
HRESULT ZelPublishedAPI::StoreKeyPart(Value& field, Value value, bool rekey,
                                      std::u16string_view operation) {
  if (!rekey) {
    field = std::move(value);
    return S_OK;
  }
  // Must be taken before the swap, because CollectionKey reads the live fields.
  const std::u16string oldKey = CollectionKey();
  std::swap(field, value);  // value keeps the previous one until the owners have agreed
  std::u16string newKey;
  // This inner Guarded turns an exception into a result, so that the swap back below still runs.
  const HRESULT hr = cvplat::Guarded([&] {
    newKey = CollectionKey();
    return NotifyOwners(newKey, oldKey);
  });
  if (SUCCEEDED(hr)) return S_OK;
  std::swap(field, value);
  // Running out of memory is returned without a report; newKey may not even have been built then.
  return hr == E_OUTOFMEMORY ? hr : Report(hr, operation, newKey);
}

HRESULT ZelPublishedAPI::SetKeyText(cvplat::Bstr& field, BSTR newVal, std::u16string_view operation) {
  return cvplat::Guarded([&] {
    cvplat::Bstr value = cvplat::Bstr::CopyOf(newVal);
    if (value.empty()) return Report(E_ZELCONFIG_INVALID_ARGUMENT, operation);
    // A first value (the field was still empty) is held by no collection yet.
    const bool rekey = !field.empty() && !cvplat::SameText(field, value);
    return StoreKeyPart(field, std::move(value), rekey, operation);
  });
}

HRESULT ZelPublishedAPI::get_Name(BSTR* pVal) { return GetText(kClassId, name_, pVal, u"get_Name"); }

HRESULT ZelPublishedAPI::put_Name(BSTR newVal) { return SetKeyText(name_, newVal, u"put_Name"); }

HRESULT ZelPublishedAPI::get_MajorVersion(LONG* pVal) {
  return GetNumber(kClassId, majorVersion_, pVal, u"get_MajorVersion");
}

// Any number is accepted; an unchanged one succeeds at once, any other is passed to the owners.
HRESULT ZelPublishedAPI::put_MajorVersion(LONG newVal) {
  return cvplat::Guarded([&] {
    return StoreKeyPart(majorVersion_, newVal, newVal != majorVersion_, u"put_MajorVersion");
  });
}

HRESULT ZelPublishedAPI::get_MinorVersion(LONG* pVal) {
  return GetNumber(kClassId, minorVersion_, pVal, u"get_MinorVersion");
}

// Zero is an ordinary version, so unlike the texts there is no first-value case: going from 0 to 1
// notifies the owners.
HRESULT ZelPublishedAPI::put_MinorVersion(LONG newVal) {
  return cvplat::Guarded([&] {
    return StoreKeyPart(minorVersion_, newVal, newVal != minorVersion_, u"put_MinorVersion");
  });
}

HRESULT ZelPublishedAPI::get_Type(BSTR* pVal) { return GetText(kClassId, type_, pVal, u"get_Type"); }

HRESULT ZelPublishedAPI::put_Type(BSTR newVal) { return SetKeyText(type_, newVal, u"put_Type"); }

std::span<const cvplat::DispMember> ZelPublishedAPI::DispatchTable() {
  using I = IZelPublishedAPI;
  // DISPID 0 makes Name the default member.
  static const std::array<cvplat::DispMember, 8> table{
      CVPLAT_DISP_GET(I, "Name", 0, get_Name),
      CVPLAT_DISP_PUT(I, "Name", 0, put_Name),
      CVPLAT_DISP_GET(I, "MajorVersion", 1, get_MajorVersion),
      CVPLAT_DISP_PUT(I, "MajorVersion", 1, put_MajorVersion),
      CVPLAT_DISP_GET(I, "MinorVersion", 2, get_MinorVersion),
      CVPLAT_DISP_PUT(I, "MinorVersion", 2, put_MinorVersion),
      CVPLAT_DISP_GET(I, "Type", 3, get_Type),
      CVPLAT_DISP_PUT(I, "Type", 3, put_Type),
  };
  return table;
}

std::span<const StoredProperty> ZelPublishedAPI::DeclareProperties() const {
  static constexpr std::array<StoredProperty, 4> table{{
      {u"Name", StoredType::String, &StoredField<ZelPublishedAPI, &ZelPublishedAPI::name_>},
      {u"MajorVersion", StoredType::Integer, &StoredField<ZelPublishedAPI, &ZelPublishedAPI::majorVersion_>},
      {u"MinorVersion", StoredType::Integer, &StoredField<ZelPublishedAPI, &ZelPublishedAPI::minorVersion_>},
      {u"Type", StoredType::String, &StoredField<ZelPublishedAPI, &ZelPublishedAPI::type_>},
  }};
  return table;
}

}  // namespace corvane
