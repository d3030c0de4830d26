// A virtual name of a session: its name, the text it maps to and its ranges.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>

#include <span>
#include <string>

#include "collections/coll_element.h"
#include "collections/held_reference.h"
#include "persistence/xml_serialize.h"

namespace corvane {

class ZelVirtualRangeCollection;

// One object serves automation clients, XML reading and writing, and a parent collection that asks
// it for its key.
class ZelVirtualName final : public cvplat::AutomationObject<ZelVirtualName, IZelVirtualName>,
                             public XMLSerialize,
                             public ZelCollElement {
 public:
  static constexpr CLSID kClassId = CLSID_ZelVirtualName;
  static constexpr IID kFacetId = CLSID_ZelVirtualName;
  using FacetsOfBases = cvplat::FacetList<XMLSerialize, ZelCollElement>;

  // Defined in the .cpp, where the collection type declared above is complete, because it calls
  // into that collection.
  ~ZelVirtualName() override;

  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_MapTo(BSTR* pVal) override;
  HRESULT put_MapTo(BSTR newVal) override;
  HRESULT get_VirtualRanges(IZelVirtualRangeCollection** pVal) override;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override;
  HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) override;
  // Returns a copy, so a key taken earlier keeps the old text after put_Name changes the name.
  std::u16string CollectionKey() const override { return std::u16string(name_.view()); }

  // The reference is to the member itself: it shows later changes and must not be used after this
  // object is gone.
  const cvplat::Bstr& NameValue() const { return name_; }
  const cvplat::Bstr& MapToValue() const { return mapTo_; }

 private:
  HRESULT FinalConstruct() override;
  // Also false when there is no collection object at all.
  bool HasRanges() const;
  HRESULT Report(HRESULT code, std::u16string_view operation,
                 std::u16string_view detail = {}) const;

  cvplat::Bstr name_;
  cvplat::Bstr mapTo_;
  // Created in FinalConstruct; ReadChild fills this same collection and get_VirtualRanges hands it
  // out.
  HeldReference<IZelVirtualRangeCollection, ZelVirtualRangeCollection> ranges_;
};

}  // namespace corvane
