// A physical name of a software module: its name, RCName, nested physical names and ranges.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>

#include <memory>
#include <span>
#include <string>

#include "collections/coll_element.h"
#include "collections/held_reference.h"
#include "entries/enclosing_names.h"
#include "persistence/xml_serialize.h"

namespace corvane {

class ZelPhysicalNameCollection;
class ZelPhysicalRangeCollection;

class ZelPhysicalName final : public cvplat::AutomationObject<ZelPhysicalName, IZelPhysicalName>,
                              public XMLSerialize,
                              public ZelCollElement {
 public:
  static constexpr CLSID kClassId = CLSID_ZelPhysicalName;
  static constexpr IID kFacetId = CLSID_ZelPhysicalName;
  using FacetsOfBases = cvplat::FacetList<XMLSerialize, ZelCollElement>;

  ~ZelPhysicalName() override;

  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_PhysicalNames(IZelPhysicalNameCollection** pVal) override;
  HRESULT get_RCName(BSTR* pVal) override;
  HRESULT put_RCName(BSTR newVal) override;
  HRESULT get_PhysicalRanges(IZelPhysicalRangeCollection** pVal) override;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override;
  HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) override;
  std::u16string CollectionKey() const override { return std::u16string(name_.view()); }

  // --- used inside the library ---------------------------------------------------------------

  const cvplat::Bstr& NameValue() const { return name_; }
  // The names enclosing this one, and this one once its PhysicalNames has been read.
  const EnclosingNames& EnclosingPhysicalNames() const { return enclosing_; }
  // Appends list to the enclosing names; given no list, empties them.
  void AppendEnclosingPhysicalNames(const EnclosingNames* list);
  // Makes room so that appending a list of that many entries cannot fail.
  void ReserveEnclosingPhysicalNames(std::size_t extra) { enclosing_.Reserve(extra); }
  const ZelPhysicalNameCollection* NestedNames() const { return names_.impl(); }

 private:
  HRESULT FinalConstruct() override;
  bool HasRanges() const;
  bool ClashesWithEnclosing(const cvplat::Bstr& newName) const;
  HRESULT Report(HRESULT code, std::u16string_view operation,
                 std::u16string_view detail = {}) const;

  cvplat::Bstr name_;
  cvplat::Bstr rcName_;
  HeldReference<IZelPhysicalRangeCollection, ZelPhysicalRangeCollection> ranges_;
  HeldReference<IZelPhysicalNameCollection, ZelPhysicalNameCollection> names_;
  // Owned here; the enclosing lists of other objects hold weak handles on it.
  std::shared_ptr<PhysicalNameAnchor> anchor_;
  EnclosingNames enclosing_;
};

}  // namespace corvane
