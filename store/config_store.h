// ZelConfigStore: the root of the object model. It owns the global collections and the
// record every object of the store points to, describes the library, resolves logical names and
// knows the store-file locations.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>
#include <platform/xml.h>

#include <memory>
#include <string>
#include <tuple>

#include "collections/held_reference.h"
#include "collections/store_collections.h"
#include "persistence/xml_serialize.h"
#include "store/file_digest.h"
#include "store/saved_store_index.h"
#include "store/store_locations.h"
#include "store/store_shape.h"

namespace corvane {

class ZelConfigStore final : public cvplat::AutomationObject<ZelConfigStore, IZelConfigStore>,
                             public XMLSerialize {
 public:
  static constexpr CLSID kClassId = CLSID_ZelConfigStore;
  static constexpr IID kFacetId = kClassId;
  using FacetsOfBases = cvplat::FacetList<XMLSerialize>;

  static constexpr LONG kSpecificationMajorVersion = 1;
  static constexpr LONG kSpecificationMinorVersion = 7;

  ~ZelConfigStore() override;

  HRESULT get_Name(BSTR* pVal) override;
  HRESULT get_Description(BSTR* pVal) override;
  HRESULT put_Description(BSTR newVal) override;
  HRESULT get_Vendor(BSTR* pVal) override;
  HRESULT get_Revision(BSTR* pVal) override;
  HRESULT get_SpecificationMajorVersion(LONG* pVal) override;
  HRESULT get_SpecificationMinorVersion(LONG* pVal) override;
  HRESULT get_HardwareAssets(IZelHardwareAssetCollection** pVal) override;
  HRESULT get_DriverSessions(IZelDriverSessionCollection** pVal) override;
  HRESULT get_LogicalNames(IZelLogicalNameCollection** pVal) override;
  HRESULT get_Sessions(IZelSessionCollection** pVal) override;
  HRESULT get_PublishedAPIs(IZelPublishedAPICollection** pVal) override;
  HRESULT get_SoftwareModules(IZelSoftwareModuleCollection** pVal) override;
  HRESULT Deserialize(BSTR DataStoreFileSpec) override;
  HRESULT Serialize(BSTR DataStoreFileSpec) override;
  HRESULT GetDriverSession(BSTR LogicalName, IZelDriverSession** pVal) override;
  HRESULT GetSession(BSTR LogicalName, IZelSession** pVal) override;
  HRESULT get_MasterLocation(BSTR* pVal) override;
  HRESULT get_ProcessDefaultLocation(BSTR* pVal) override;
  HRESULT put_ProcessDefaultLocation(BSTR newVal) override;
  HRESULT get_ActualLocation(BSTR* pVal) override;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;

  // Empties the collections in their clearing order; E_FAIL without a collection record.
  HRESULT EmptyStore();
  // Creates a second store and reads file into it; the new store comes back with the read's status.
  static HRESULT CreateFromFile(BSTR file, IZelConfigStore** result);

  // Deserialize, digesting the file's bytes as the read streams them, for a caller that must know
  // what was read (an edit, the resolve index) without reading the file once more. The digest is
  // of the whole file only when the read succeeded.
  HRESULT DeserializeDigesting(BSTR file, StreamDigest* digest);

  ZelStoreCollections* Collections() const { return record_.get(); }
  const LocationSetting& DataFolder() const { return dataFolder_; }
  // A schema compiled elsewhere, used as if the first read had compiled it (for a program that
  // reads many files into new stores, such as the store-file fuzz target).
  void AttachSchema(std::shared_ptr<const cvplat::xml::Schema> schema) { schema_ = std::move(schema); }

 protected:
  HRESULT FinalConstruct() override;

  // The store file: the root element with the store's values and its collections.
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override;
  HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) override;

 private:
  HRESULT Report(HRESULT code, std::u16string_view operation, std::u16string_view detail = {});
  // Writing: the document streamed into a file saved atomically, checked against the schema as
  // it goes when one is attached; saved tells the resolve index what was written.
  HRESULT SaveFile(const std::string& file, WriteContext& context, SavedFile* savedFile);
  // Reading: the schema (kept once attached), the file, and the walk into the collections.
  HRESULT LoadSchema();
  HRESULT LoadFile(const cvplat::Bstr& file, ReadContext& context);
  HRESULT LoadStream(cvplat::xml::StreamReader& reader, ReadContext& context);
  // The collection whose element in the store file is element, or null.
  XMLSerialize* CollectionOfElement(std::string_view element);
  // The leading checks reading and writing share: the data folder's setting could be read, the
  // registry views agree on it, and it is there.
  HRESULT CheckFileOperation(std::u16string_view operation, HRESULT failureCode);

  // The held collection of a row of the store's shape, or of the row clients reach through
  // Interface.
  template <class Row>
  auto& Held(const Row&) {
    return std::get<HeldReference<typename Row::Interface, typename Row::Implementation>>(collections_);
  }
  template <class Interface>
  auto& Held() {
    return Held(StoreCollectionOf<Interface>());
  }
  // The getters' shared steps.
  template <class Interface>
  HRESULT GetCollection(Interface** pVal, std::u16string_view operation);

  // One held reference per row of the store's shape.
  template <class Rows>
  struct HeldRows;
  template <class... Rows>
  struct HeldRows<const std::tuple<Rows...>> {
    using type = std::tuple<HeldReference<typename Rows::Interface, typename Rows::Implementation>...>;
  };

  cvplat::Bstr name_;
  cvplat::Bstr vendor_;
  cvplat::Bstr revision_;
  cvplat::Bstr description_;
  LocationSetting dataFolder_;
  LocationSetting master_;
  cvplat::Bstr processDefaultLocation_{u""};
  cvplat::Bstr actualLocation_{u""};
  // Held since FinalConstruct; the record names their implementations.
  HeldRows<decltype(kStoreCollections)>::type collections_;
  StoreLink record_;
  bool deserialized_ = false;
  StreamDigest* readDigest_ = nullptr;  // while DeserializeDigesting reads
  // Attached by the first read that gets as far as the schema; every later read and write uses it.
  std::shared_ptr<const cvplat::xml::Schema> schema_;
};

}  // namespace corvane
