/*
 * Keeps a Name and a MapTo text beside a collection of ranges, and lets the setters empty either
 * text only while that collection holds a range. FinalConstruct creates the collection and gives
 * it a plain pointer back to this object, which the destructor takes away again. Name also serves
 * as the collection key, so put_Name stores it through StoreKey. In XML the two texts are declared
 * as stored properties, while the ranges are written and loaded as a child of their own.
 */
#include "entries/virtual_name.h"

#include <array>

#include "entries/name_charset.h"
#include "entries/property_access.h"
#include "entries/virtual_range_collection.h"

namespace corvane {

// Both texts start empty rather than null, a state the setters would refuse while there are no
// ranges. The collection has to exist before it can be told its owner.
HRESULT ZelVirtualName::FinalConstruct() {
  name_ = cvplat::Bstr(u"");
  mapTo_ = cvplat::Bstr(u"");
  HRESULT hr = ranges_.Create();
  if (FAILED(hr)) return hr;
  hr = ranges_.impl()->SetOwner(this);
  if (FAILED(hr)) return hr;
  return AggregateFreeThreadedMarshaler();
}

// The range collection may outlive this name (a client may hold it), so it must forget its owner.
ZelVirtualName::~ZelVirtualName() {
  if (ZelVirtualRangeCollection* ranges = ranges_.impl()) ranges->ClearOwner();
}

HRESULT ZelVirtualName::Report(HRESULT code, std::u16string_view operation,
                               std::u16string_view detail) const {
  return ReportError(kClassId, code, operation, detail);
}

bool ZelVirtualName::HasRanges() const {
  return ranges_.impl() && ranges_.impl()->size() > 0;
}

HRESULT ZelVirtualName::get_Name(BSTR* pVal) {
  return GetText(kClassId, name_, pVal, u"get_Name");
}

HRESULT ZelVirtualName::put_Name(BSTR newVal) {
  return cvplat::Guarded([&] {
    cvplat::Bstr value = cvplat::Bstr::CopyOf(newVal);
    // The characters are looked at first; an absent value has none and passes to the next check.
    if (!IsValidNameText(value.view())) {
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_Name",
                    u"The input name parameter 'newVal' contains invalid characters.");
    }
    if (value.is_null()) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_Name");
    // With one range in the collection an empty name is accepted; with none it is refused.
    if (value.empty() && !HasRanges()) {
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_Name",
                    u"The name of the ZelVirtualName cannot be empty when the "
                    u"ZelVirtualRangeCollection is empty.");
    }
    // Compared before the move below gives value away. Equal texts still reach StoreKey, with
    // rekey false.
    const bool rekey = !cvplat::SameText(name_, value);
    return StoreKey(*this, kClassId, name_, std::move(value), rekey);
  });
}

HRESULT ZelVirtualName::get_MapTo(BSTR* pVal) {
  return GetText(kClassId, mapTo_, pVal, u"get_MapTo");
}

HRESULT ZelVirtualName::put_MapTo(BSTR newVal) {
  return cvplat::Guarded([&] {
    // Null is refused before the copy is made; unlike Name, MapTo has no check of its characters.
    if (!newVal) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_MapTo");
    cvplat::Bstr value = cvplat::Bstr::CopyOf(newVal);
    if (value.empty() && !HasRanges()) {
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_MapTo",
                    u"MapTo of the ZelVirtualName cannot be empty when the "
                    u"ZelVirtualRangeCollection is empty.");
    }
    // CollectionKey reads name_ alone, so this text can be replaced without rekeying.
    mapTo_ = std::move(value);
    return S_OK;
  });
}

HRESULT ZelVirtualName::get_VirtualRanges(IZelVirtualRangeCollection** pVal) {
  return GetReference(kClassId, ranges_.object(), pVal, u"get_VirtualRanges");
}

std::span<const cvplat::DispMember> ZelVirtualName::DispatchTable() {
  using I = IZelVirtualName;
  static const std::array<cvplat::DispMember, 5> table{
      CVPLAT_DISP_GET(I, "Name", 0, get_Name),
      CVPLAT_DISP_PUT(I, "Name", 0, put_Name),
      CVPLAT_DISP_GET(I, "MapTo", 1, get_MapTo),
      CVPLAT_DISP_PUT(I, "MapTo", 1, put_MapTo),
      CVPLAT_DISP_GET(I, "VirtualRanges", 2, get_VirtualRanges),
  };
  return table;
}

HRESULT ZelVirtualName::WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) {
  bool definition = false;
  cvplat::xml::OpenElement node = BeginObject(parent, context, "ZelVirtualName", &definition);
  // A node that is not a definition gets neither values nor ranges here.
  if (!definition) return S_OK;
  WriteAllValues(node, context);
  return WriteChild(node, context, ranges_.impl());
}

HRESULT ZelVirtualName::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  *claimed = ElementIs(NodeName(node), u"VirtualRanges");
  if (!*claimed) return S_OK;
  // Loads into the collection made by FinalConstruct, the one that already knows this owner.
  const HRESULT hr = LoadNode(*ranges_.impl(), node, context, nullptr, nullptr);
  return FAILED(hr) ? ReportLoadError(kClassId, hr, u"VirtualRanges", 0) : S_OK;
}

std::span<const StoredProperty> ZelVirtualName::DeclareProperties() const {
  static const std::array<StoredProperty, 2> table{{
      {u"Name", StoredType::String, &StoredField<ZelVirtualName, &ZelVirtualName::name_>},
      {u"MapTo", StoredType::String, &StoredField<ZelVirtualName, &ZelVirtualName::mapTo_>},
  }};
  return table;
}

}  // namespace corvane
