/*
 * Holds the common state of a data component and enforces the rules that tie its values to one
 * another and to its surroundings. The setters check a copy of the incoming value and change the
 * field only after every check has passed, so a rejected call leaves the old value in place. Two
 * of the inputs come from the collection, which sets the owner kind and the enclosing list when a
 * component is added and resets both on removal.
 */
#include "entries/data_component_base.h"

#include "entries/property_access.h"
#include "entries/usage_words.h"
#include "reporting/error_reporting.h"

namespace corvane {

HRESULT ZelDataComponentBase::Report(HRESULT code, std::u16string_view operation,
                                     std::u16string_view detail) const {
  return ReportError(classId_, code, operation, detail);
}

// Writes the fields directly, past the setters' checks, because type and usage come from the
// concrete kind as constants.
void ZelDataComponentBase::InitializeDefaults(std::u16string_view type,
                                              std::u16string_view usedInSession) {
  type_ = cvplat::Bstr(type);
  usedInSession_ = cvplat::Bstr(usedInSession);
  name_ = cvplat::Bstr(u"");
  description_ = cvplat::Bstr(u"");
  helpFilePath_ = cvplat::Bstr(u"");
  softwareModuleKey_ = cvplat::Bstr(u"");
}

void ZelDataComponentBase::AppendEnclosingStructures(const EnclosingStructures* list) {
  if (list) {
    // Adding a component must not fail once it is stored, so the collection's CheckAdd reserves
    // the room for this append beforehand.
    enclosing_.Append(*list);
  } else {
    enclosing_.Clear();
  }
}

HRESULT ZelDataComponentBase::GetField(const cvplat::Bstr& field, BSTR* out,
                                       std::u16string_view operation) const {
  return GetText(classId_, field, out, operation);
}

HRESULT ZelDataComponentBase::StoreField(cvplat::Bstr& field, BSTR newVal) { return SetText(field, newVal); }

// A component may not take the name of a structure that encloses it; a structure lists itself,
// so it may not take its own current name again either.
bool ZelDataComponentBase::ClashesWithEnclosing(const cvplat::Bstr& newName) const {
  return enclosing_.AnyOf([&](const ZelDataComponentBase& structure) {
    // Structures that have no name yet are skipped.
    return !structure.name_.empty() && cvplat::SameText(structure.name_, newName);
  });
}

HRESULT ZelDataComponentBase::SetName(BSTR newVal) {
  return cvplat::Guarded([&] {
    cvplat::Bstr value = cvplat::Bstr::CopyOf(newVal);
    if (value.empty()) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_Name");
    if (ClashesWithEnclosing(value)) return Report(E_ZELCONFIG_ALREADY_EXIST, u"put_Name", value.view());
    // A first name, or the same name again, concerns no collection.
    const bool rekey = !name_.empty() && !cvplat::SameText(name_, value);
    return StoreKey(*this, classId_, name_, std::move(value), rekey);
  });
}

HRESULT ZelDataComponentBase::SetUsedInSession(BSTR newVal) {
  return cvplat::Guarded([&] {
    cvplat::Bstr value = cvplat::Bstr::CopyOf(newVal);
    if (value.empty()) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_UsedInSession");
    if (!IsUsageWord(value.view())) {
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_UsedInSession",
                    u"Legal values for UsedInSession are 'None', 'Optional', or 'Required'.");
    }
    const bool none = IsWord(value.view(), kUsageNone);
    // Applies only while a hardware asset's collection holds the component; CheckOwnerRules makes
    // the same test when it is added.
    if (ownerKind_ == kHardwareAssetOwner && !none) {
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_UsedInSession",
                    u"UsedInSession must be 'None' for Hardware Assets.");
    }
    // Together with the check above, this leaves an API reference owned by a hardware asset no
    // acceptable value: "Optional" fails there, "None" fails here.
    if (none && IsWord(type_.view(), kApiReferenceType)) {
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_UsedInSession",
                    u"UsedInSession may not be 'None' for APIReference type data components.");
    }
    usedInSession_ = std::move(value);
    return S_OK;
  });
}

HRESULT ZelDataComponentBase::SetSoftwareModuleKey(BSTR newVal) {
  return cvplat::Guarded([&] {
    cvplat::Bstr value = cvplat::Bstr::CopyOf(newVal);
    // An empty key is accepted for every owner, so a key can always be cleared.
    if (ownerKind_ == kHardwareAssetOwner && !value.empty()) {
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_SoftwareModuleKey",
                    u"Software Module Key shall be NULL for ZelHardwareAsset");
    }
    softwareModuleKey_ = std::move(value);
    return S_OK;
  });
}

// Each kind's own properties are joined after these. Adding a row means raising
// kCommonPropertyCount too, or the initializer no longer fits the array.
std::array<StoredProperty, ZelDataComponentBase::kCommonPropertyCount>
ZelDataComponentBase::CommonProperties() {
  using B = ZelDataComponentBase;
  return {{
      {u"Name", StoredType::String, &StoredField<B, &B::name_>},
      {u"Description", StoredType::String, &StoredField<B, &B::description_>},
      {u"ReadOnly", StoredType::Boolean, &StoredField<B, &B::readOnly_>},
      {u"UsedInSession", StoredType::String, &StoredField<B, &B::usedInSession_>},
      {u"Type", StoredType::String, &StoredField<B, &B::type_>},
      {u"HelpContextID", StoredType::Integer, &StoredField<B, &B::helpContextId_>},
      {u"HelpFilePath", StoredType::String, &StoredField<B, &B::helpFilePath_>},
      {u"SoftwareModuleKey", StoredType::String, &StoredField<B, &B::softwareModuleKey_>},
  }};
}

}  // namespace corvane
