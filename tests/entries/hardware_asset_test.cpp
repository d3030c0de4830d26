// Hardware assets: their defaults, IOResourceDescriptor, the getters' common failure, and the
// DataComponents collection learning the asset's store on every read.
#include <gtest/gtest.h>

#include <functional>

#include "entries/component_test_support.h"
#include "entries/data_component_collection.h"

namespace entries_testing {
namespace {

using HardwareAssetTest = StoreTest;

// Drives a hardware asset through its interface and checks defaults, writes to the descriptor,
// error records and the link between an asset and the store. Failure checks follow a pattern: make
// the failing call, then compare the record it left with text built from this class identifier.
// The later tests add the asset to the store's collection and remove it again by name, so they
// create it already named.
const std::u16string kSource = u"Corvane.ZelHardwareAsset.1";

TEST_F(HardwareAssetTest, NewAssetIsEmpty) {
  auto asset = NewAsset(nullptr);
  ASSERT_TRUE(asset);
  EXPECT_EQ(Read(asset.get(), &IZelHardwareAsset::get_Name), u"");
  EXPECT_EQ(Read(asset.get(), &IZelHardwareAsset::get_Description), u"");
  EXPECT_EQ(Read(asset.get(), &IZelHardwareAsset::get_IOResourceDescriptor), u"");
  ComPtr<IZelDataComponentCollection> components;
  ASSERT_EQ(asset->get_DataComponents(components.put()), S_OK);
  LONG count = -1;
  EXPECT_EQ(components->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
}

// The cases run in order on one asset, so the refused null must still read back the value written
// by the case before it, while the empty string replaces it.
TEST_F(HardwareAssetTest, IOResourceDescriptorRefusesOnlyAnAbsentValue) {
  struct Case {
    const char16_t* value;
    HRESULT result;
    const char16_t* after;
  };
  const Case cases[] = {
      {u"GPIB0::22::INSTR", S_OK, u"GPIB0::22::INSTR"},
      {nullptr, E_ZELCONFIG_INVALID_ARGUMENT, u"GPIB0::22::INSTR"},
      {u"", S_OK, u""},
  };
  auto asset = NewAsset(u"Dmm");
  for (const Case& c : cases) {
    EXPECT_EQ(asset->put_IOResourceDescriptor(Bstr(c.value).get()), c.result);
    EXPECT_EQ(Read(asset.get(), &IZelHardwareAsset::get_IOResourceDescriptor), c.after);
  }
  // The loop ends on an accepted value, so the refusal is repeated to have its record compared.
  asset->put_IOResourceDescriptor(nullptr);
  ExpectRecord(kSource, kSource + u": put_IOResourceDescriptor failed.  Invalid argument.  ");
}

// Failures of the shared component members are reported with the asset's own class.
TEST_F(HardwareAssetTest, GettersWithoutAResultLocationFail) {
  auto asset = NewAsset(u"Dmm");
  const std::pair<const char16_t*, std::function<HRESULT()>> getters[] = {
      {u"get_Name", [&] { return asset->get_Name(nullptr); }},
      {u"get_Description", [&] { return asset->get_Description(nullptr); }},
      {u"get_IOResourceDescriptor", [&] { return asset->get_IOResourceDescriptor(nullptr); }},
      {u"get_DataComponents", [&] { return asset->get_DataComponents(nullptr); }},
  };
  // The record is compared right after its own call, before the next getter fails with a different
  // operation name.
  for (const auto& [operation, call] : getters) {
    EXPECT_EQ(call(), E_ZELCONFIG_INVALID_POINTER);
    ExpectRecord(kSource, kSource + u": " + operation + u" failed.  Invalid pointer. ");
  }
}

TEST_F(HardwareAssetTest, DataComponentsLearnTheStoreAtEveryRead) {
  auto asset = NewAsset(u"Dmm");
  auto read = [&] {
    ComPtr<IZelDataComponentCollection> components;
    EXPECT_EQ(asset->get_DataComponents(components.put()), S_OK);
    return components;
  };
  // Keeping this reference holds the collection alive, so the address comparison further down
  // really shows that the asset hands out one and the same collection.
  auto before = read();
  EXPECT_EQ(StoreOf(before.get()), nullptr);

  ASSERT_EQ(Assets()->Add(asset.get()), S_OK);
  EXPECT_EQ(StoreOf(before.get()), nullptr);  // told only when read
  auto after = read();
  EXPECT_EQ(after.get(), before.get());
  EXPECT_EQ(StoreOf(before.get()), Store());
  EXPECT_EQ(cvplat::FacetOf<corvane::ZelDataComponentCollection>(after.get())->OwnerKind(),
            corvane::kHardwareAssetOwner);

  ASSERT_EQ(Assets()->Remove(Index(u"Dmm")), S_OK);
  // Called only for its effect: reading the property is what makes the collection drop the store.
  read();
  EXPECT_EQ(StoreOf(before.get()), nullptr);
}

// A collection released while its asset lives on must not stay in the asset's referrer list,
// where a later removal from the store would count it.
TEST_F(HardwareAssetTest, AReleasedCollectionLeavesTheReferrerList) {
  auto asset = NewAsset(u"Dmm");
  {
    // The inner block drops the test's only reference to this collection while the asset is still
    // held outside.
    auto own = Create<IZelHardwareAssetCollection>(CLSID_ZelHardwareAssetCollection);
    ASSERT_EQ(own->Add(asset.get()), S_OK);
  }
  ASSERT_EQ(Assets()->Add(asset.get()), S_OK);
  EXPECT_EQ(Assets()->Remove(Index(u"Dmm")), S_OK);
}

}  // namespace
}  // namespace entries_testing
