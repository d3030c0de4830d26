// A test-only element and collection built on the collection template, so the template's rules
// are exercised without any particular element family.
#pragma once

#include "collections/coll_base.h"

struct ITestItem : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;

 protected:
  ~ITestItem() = default;
};

struct ITestItems : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(ITestItem* newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex, ITestItem** pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;

 protected:
  ~ITestItems() = default;
};

inline constexpr IID IID_ITestItem = {0x7E57A001, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}};
inline constexpr IID IID_ITestItems = {0x7E57A002, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}};
CVPLAT_INTERFACE_TRAITS(ITestItem, IID_ITestItem, IDispatch);
CVPLAT_INTERFACE_TRAITS(ITestItems, IID_ITestItems, IDispatch);

namespace testing_support {

// Reports under the hardware-asset classes so descriptions carry a registered ProgID.
class TestItem final : public cvplat::AutomationObject<TestItem, ITestItem>,
                       public corvane::ZelCollElement {
 public:
  static constexpr IID kFacetId = {0x7E57A003, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}};
  using FacetsOfBases = cvplat::FacetList<corvane::ZelCollElement>;

  std::u16string CollectionKey() const override { return std::u16string(name_.view()); }

  HRESULT get_Name(BSTR* pVal) override {
    if (!pVal) return E_POINTER;
    return cvplat::Guarded([&] {
      *pVal = name_.Copy();
      return S_OK;
    });
  }
  // The rename protocol: a non-empty old name that differs tells the owners.
  HRESULT put_Name(BSTR newVal) override {
    return cvplat::Guarded([&] {
      cvplat::Bstr value = cvplat::Bstr::CopyOf(newVal);
      if (value.empty()) return corvane::ReportError(CLSID_ZelHardwareAsset, E_ZELCONFIG_INVALID_ARGUMENT, u"put_Name");
      cvplat::Bstr old = name_;
      const bool notify = !old.empty() && old.view() != value.view();
      name_ = value;
      if (!notify) return S_OK;
      HRESULT hr = NotifyOwners(value.view(), old.view());
      if (FAILED(hr)) {
        name_ = old;
        return corvane::ReportError(CLSID_ZelHardwareAsset, hr, u"put_Name", value.view());
      }
      return S_OK;
    });
  }

 private:
  cvplat::Bstr name_{u""};
};

class TestItems final
    : public corvane::ZelCollBase<TestItems, ITestItems, ITestItem, TestItem> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelHardwareAssetCollection;
  static constexpr IID kFacetId = {0x7E57A004, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}};
  using FacetsOfBases = cvplat::FacetList<corvane::ZelCollection>;
  // Never written or read; the names only complete the template's contract.
  static constexpr std::string_view kXmlElement = "TestItems";
  static constexpr std::u16string_view kMemberElement = u"TestItem";
  static constexpr CLSID kMemberClassId = kFacetId;

  // Puts an element in without the Add checks, as collections that share elements do.
  void InsertShared(ITestItem* item) {
    TestItem* impl = cvplat::FacetOf<TestItem>(item);
    Insert(item, impl, impl->CollectionKey());
    impl->AddOwner(this);
  }
};

}  // namespace testing_support
