#include "entries/physical_name.h"

#include <array>

#include "entries/name_charset.h"
#include "entries/physical_name_collection.h"
#include "entries/physical_range_collection.h"
#include "entries/property_access.h"

namespace corvane {

// Both texts start as empty rather than absent, and the anchor is made before any collection can
// ask for it. A failure part of the way leaves a later collection uncreated.
HRESULT ZelPhysicalName::FinalConstruct() {
  name_ = cvplat::Bstr(u"");
  rcName_ = cvplat::Bstr(u"");
  anchor_ = std::make_shared<PhysicalNameAnchor>(PhysicalNameAnchor{this});
  HRESULT hr = ranges_.Create();
  if (FAILED(hr)) return hr;
  // The range collection accepts an owner once, so this must be the first and only call for it.
  hr = ranges_.impl()->SetOwner(this);
  if (FAILED(hr)) return hr;
  hr = names_.Create();
  if (FAILED(hr)) return hr;
  names_.impl()->SetEnclosingName(this);
  // The free-threaded marshaler lets other apartments of the process use the object through a
  // direct pointer.
  return AggregateFreeThreadedMarshaler();
}

// The nested collections may outlive this name (a client may hold them), so they must forget it.
// Enclosing lists need nothing: their handles on the anchor expire with it.
ZelPhysicalName::~ZelPhysicalName() {
  // Either pointer may be null if construction stopped early, hence the tests.
  if (ZelPhysicalRangeCollection* ranges = ranges_.impl()) ranges->ClearOwner();
  if (ZelPhysicalNameCollection* names = names_.impl()) names->SetEnclosingName(nullptr);
}

HRESULT ZelPhysicalName::Report(HRESULT code, std::u16string_view operation,
                                std::u16string_view detail) const {
  return ReportError(kClassId, code, operation, detail);
}

// Also false when the range collection was not created.
bool ZelPhysicalName::HasRanges() const {
  return ranges_.impl() && ranges_.impl()->size() > 0;
}

// Two non-empty equal names clash, and so do two empty ones (an absent name is not empty here).
bool ZelPhysicalName::ClashesWithEnclosing(const cvplat::Bstr& newName) const {
  return enclosing_.AnyOf([&](const ZelPhysicalName& enclosing) {
    const cvplat::Bstr& other = enclosing.NameValue();
    if (newName.empty()) return !other.is_null() && other.empty();
    return cvplat::SameText(newName, other);
  });
}

HRESULT ZelPhysicalName::get_Name(BSTR* pVal) {
  return GetText(kClassId, name_, pVal, u"get_Name");
}

// The checks run before anything is stored, so a refused name leaves the old one in place. "IO_1!"
// passes the character test and "IO-1" fails on the hyphen; empty text passes it and is dealt with
// further down.
HRESULT ZelPhysicalName::put_Name(BSTR newVal) {
  return cvplat::Guarded([&] {
    if (!newVal) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_Name");
    cvplat::Bstr value = cvplat::Bstr::CopyOf(newVal);
    if (!IsValidNameText(value.view())) {
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_Name",
                    u"The new value for PhysicalName.Name contains invalid characters.");
    }
    if (ClashesWithEnclosing(value))
      return Report(E_ZELCONFIG_ALREADY_EXIST, u"put_Name", value.view());
    // A physical name may be nameless as long as it has ranges, so those must be added before the
    // name is emptied.
    if (value.empty() && !HasRanges()) {
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_Name",
                    u"The name of the ZelPhysicalName cannot be empty when the "
                    u"ZelPhysicalRangeCollection is empty.");
    }
    // The name is also the key in a holding collection (see CollectionKey), so StoreKey is told
    // whether the text really changes.
    const bool rekey = !cvplat::SameText(name_, value);
    return StoreKey(*this, kClassId, name_, std::move(value), rekey);
  });
}

HRESULT ZelPhysicalName::get_PhysicalNames(IZelPhysicalNameCollection** pVal) {
  return cvplat::Guarded([&] {
    if (!pVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"get_PhysicalNames");
    // Reading the nested collection is what places this name among its own enclosing names.
    enclosing_.Add(anchor_);
    // Must follow the Add above, or the nested collection would not learn of this name. Once that
    // entry is in, ClashesWithEnclosing compares new names with this object's current one too.
    names_.impl()->AddEnclosingPhysicalNames(enclosing_);
    names_.CopyTo(pVal);
    return S_OK;
  });
}

HRESULT ZelPhysicalName::get_RCName(BSTR* pVal) {
  return GetText(kClassId, rcName_, pVal, u"get_RCName");
}

// Refuses empty text although a new object starts with it; unlike put_Name, it does not restrict
// the characters.
HRESULT ZelPhysicalName::put_RCName(BSTR newVal) {
  return cvplat::Guarded([&] {
    cvplat::Bstr value = cvplat::Bstr::CopyOf(newVal);
    if (value.empty()) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_RCName");
    rcName_ = std::move(value);
    return S_OK;
  });
}

HRESULT ZelPhysicalName::get_PhysicalRanges(IZelPhysicalRangeCollection** pVal) {
  return GetReference(kClassId, ranges_.object(), pVal, u"get_PhysicalRanges");
}

// Clearing also drops the entry this name made for itself; the next get_PhysicalNames puts it
// back.
void ZelPhysicalName::AppendEnclosingPhysicalNames(const EnclosingNames* list) {
  if (list) {
    enclosing_.AddAll(*list);
  } else {
    enclosing_.Clear();
  }
}

std::span<const cvplat::DispMember> ZelPhysicalName::DispatchTable() {
  using I = IZelPhysicalName;
  // The getter and the setter of a property share one number. The array size must equal the number
  // of entries, since a larger one would leave blank members at the end.
  static const std::array<cvplat::DispMember, 6> table{
      CVPLAT_DISP_GET(I, "Name", 0, get_Name),
      CVPLAT_DISP_PUT(I, "Name", 0, put_Name),
      CVPLAT_DISP_GET(I, "PhysicalNames", 1, get_PhysicalNames),
      CVPLAT_DISP_GET(I, "RCName", 2, get_RCName),
      CVPLAT_DISP_PUT(I, "RCName", 2, put_RCName),
      CVPLAT_DISP_GET(I, "PhysicalRanges", 3, get_PhysicalRanges),
  };
  return table;
}

HRESULT ZelPhysicalName::WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) {
  bool definition = false;
  cvplat::xml::OpenElement node = BeginObject(parent, context, "ZelPhysicalName", &definition);
  if (!definition) return S_OK;
  WriteAllValues(node, context);
  HRESULT hr = WriteChild(node, context, names_.impl());
  if (SUCCEEDED(hr)) hr = WriteChild(node, context, ranges_.impl());
  return hr;
}

// The nested names are read into the collection the getter hands out, which also tells it the
// names that enclose it.
HRESULT ZelPhysicalName::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  // claimed is set before the names are compared, so a failed load still reports the element as
  // claimed; it is reset when neither name fits.
  const std::string_view name = NodeName(node);
  *claimed = true;
  if (ElementIs(name, u"PhysicalNames")) {
    cvplat::ComPtr<IZelPhysicalNameCollection> nested;
    const HRESULT hr = get_PhysicalNames(nested.put());
    return FAILED(hr) ? hr : LoadNode(*names_.impl(), node, context, nullptr, nullptr);
  }
  // No getter call is needed here, as the range collection has known its owner since construction.
  if (ElementIs(name, u"PhysicalRanges")) return LoadNode(*ranges_.impl(), node, context, nullptr, nullptr);
  *claimed = false;
  return S_OK;
}

std::span<const StoredProperty> ZelPhysicalName::DeclareProperties() const {
  // Covers the two plain texts only; the nested collections are handled in WriteXml and ReadChild.
  static const std::array<StoredProperty, 2> table{{
      {u"Name", StoredType::String, &StoredField<ZelPhysicalName, &ZelPhysicalName::name_>},
      {u"RCName", StoredType::String, &StoredField<ZelPhysicalName, &ZelPhysicalName::rcName_>},
  }};
  return table;
}

}  // namespace corvane
