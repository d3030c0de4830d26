// ZelDataComponentBase: what the six kinds of data component share. It keeps the common fields
// and the rules of their setters; DataComponentImpl puts them behind each kind's interface.
#pragma once

#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/object.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "collections/coll_element.h"
#include "collections/component_base.h"
#include "entries/enclosing_structures.h"
#include "persistence/xml_serialize.h"

namespace corvane {

// What kind of entry owns a data-component collection.
enum OwnerKindValue : LONG {
  kNoOwner = 0,
  kHardwareAssetOwner = 1,
  kSoftwareModuleOwner = 2,
  kSessionOwner = 3,
};

class ZelDataComponentBase : public ZelCSComponentBase,
                             public ZelCollElement,
                             public XMLSerialize {
 public:
  static constexpr IID kFacetId = {0x3E5D0C71, 0x8A4B, 0x4F0E, {0x9C, 0x62, 0x1B, 0xD7, 0x45, 0xA8, 0x30, 0x9F}};

  std::u16string CollectionKey() const override { return std::u16string(name_.view()); }

  // --- used inside the library ---------------------------------------------------------------

  const cvplat::Bstr& NameValue() const { return name_; }
  const cvplat::Bstr& UsedInSessionValue() const { return usedInSession_; }
  const cvplat::Bstr& SoftwareModuleKeyValue() const { return softwareModuleKey_; }
  LONG OwnerKind() const { return ownerKind_; }
  void SetOwnerKind(LONG kind) { ownerKind_ = kind; }
  REFCLSID ClassId() const { return classId_; }

  // The structures enclosing this component, innermost first.
  const EnclosingStructures& EnclosingStructureList() const { return enclosing_; }
  // Appends list to the enclosing structures; given no list, empties them.
  void AppendEnclosingStructures(const EnclosingStructures* list);
  // Makes room so that appending a list of that many entries cannot fail.
  void ReserveEnclosingStructures(std::size_t extra) { enclosing_.Reserve(extra); }

  HRESULT Report(HRESULT code, std::u16string_view operation, std::u16string_view detail = {}) const;

 protected:
  explicit ZelDataComponentBase(REFCLSID classId) : classId_(classId) {}

  // The defaults of construction; allocates, so it runs inside FinalConstruct.
  void InitializeDefaults(std::u16string_view type, std::u16string_view usedInSession);

  // --- the members of IZelDataComponent --------------------------------------------------------
  HRESULT SetName(BSTR newVal);
  HRESULT SetUsedInSession(BSTR newVal);
  HRESULT SetSoftwareModuleKey(BSTR newVal);

  // A getter: a new copy of a string, or the value itself.
  HRESULT GetField(const cvplat::Bstr& field, BSTR* out, std::u16string_view operation) const;
  template <class T>
  HRESULT GetField(const T& field, T* out, std::u16string_view operation) const {
    if (!out) return Report(E_ZELCONFIG_INVALID_POINTER, operation);
    *out = field;
    return S_OK;
  }
  // A setter that takes any value, a null string included.
  static HRESULT StoreField(cvplat::Bstr& field, BSTR newVal);
  template <class T>
  static HRESULT StoreField(T& field, T newVal) {
    field = newVal;
    return S_OK;
  }

  // The stored properties every kind starts its table with.
  static constexpr std::size_t kCommonPropertyCount = 8;
  static std::array<StoredProperty, kCommonPropertyCount> CommonProperties();

  // Fields, in the order of the data model.
  cvplat::Bstr type_;
  cvplat::Bstr usedInSession_;
  const CLSID classId_;
  EnclosingStructures enclosing_;
  cvplat::Bstr name_;
  cvplat::Bstr description_;
  cvplat::Bstr helpFilePath_;
  cvplat::Bstr softwareModuleKey_;
  VARIANT_BOOL readOnly_ = 0;
  LONG helpContextId_ = 0;
  LONG ownerKind_ = kNoOwner;

 private:
  bool ClashesWithEnclosing(const cvplat::Bstr& newName) const;
};

}  // namespace corvane
