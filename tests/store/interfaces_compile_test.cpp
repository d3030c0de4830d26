// Compile-time checks of the public interface header: the shape clients and the object templates
// rely on. A wrong base, a public or virtual destructor, or a reused identifier fails the build.
#include <corvane/interface_traits.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <type_traits>

namespace {

// Folds the checks over all listed interfaces into one constant each, so a single wrong interface
// turns the whole constant false. The failing assertion does not tell which one it was.
template <class... I>
struct InterfaceList {
  // COM layout: abstract, polymorphic through IDispatch, and not deletable by a client.
  static constexpr bool kComLayout =
      ((std::is_abstract_v<I> && std::is_base_of_v<IDispatch, I> &&
        !std::has_virtual_destructor_v<I> && !std::is_destructible_v<I>)&&...);
  // The traits line of each interface names a base the interface really extends.
  static constexpr bool kTraitsBaseIsBase =
      (std::is_base_of_v<typename cvplat::InterfaceTraits<I>::Base, I> && ...);
  // Keeps the ids in the order of the list. They are evaluated while compiling, so iid() has to be
  // constexpr.
  static constexpr std::array<IID, sizeof...(I)> kIds = {cvplat::InterfaceTraits<I>::iid()...};
};

using AllInterfaces =
    InterfaceList<IZelConfigStore, IZelHardwareAsset, IZelLogicalName, IZelPublishedAPI,
                  IZelSoftwareModule, IZelSoftwareModule2, IZelSession, IZelDriverSession,
                  IZelHardwareAssetCollection, IZelDriverSessionCollection,
                  IZelLogicalNameCollection, IZelSessionCollection, IZelPublishedAPICollection,
                  IZelSoftwareModuleCollection, IZelPhysicalName, IZelPhysicalNameCollection,
                  IZelPhysicalRange, IZelPhysicalRangeCollection, IZelVirtualName,
                  IZelVirtualNameCollection, IZelVirtualRange, IZelVirtualRangeCollection,
                  IZelDataComponent, IZelBoolean, IZelInteger, IZelReal, IZelString,
                  IZelAPIReference, IZelStructure, IZelDataComponentCollection>;

// The length is deduced from the entries and compared with 28 below, so a class added here needs
// that number raised too.
constexpr std::array kClassIds = {
    CLSID_ZelConfigStore,
    CLSID_ZelSoftwareModule,
    CLSID_ZelPhysicalName,
    CLSID_ZelLogicalName,
    CLSID_ZelHardwareAsset,
    CLSID_ZelSession,
    CLSID_ZelVirtualName,
    CLSID_ZelDriverSession,
    CLSID_ZelPublishedAPI,
    CLSID_ZelVirtualRange,
    CLSID_ZelPhysicalRange,
    CLSID_ZelStructure,
    CLSID_ZelInteger,
    CLSID_ZelString,
    CLSID_ZelHardwareAssetCollection,
    CLSID_ZelVirtualNameCollection,
    CLSID_ZelDataComponentCollection,
    CLSID_ZelSoftwareModuleCollection,
    CLSID_ZelDriverSessionCollection,
    CLSID_ZelLogicalNameCollection,
    CLSID_ZelSessionCollection,
    CLSID_ZelPhysicalNameCollection,
    CLSID_ZelPublishedAPICollection,
    CLSID_ZelVirtualRangeCollection,
    CLSID_ZelPhysicalRangeCollection,
    CLSID_ZelBoolean,
    CLSID_ZelAPIReference,
    CLSID_ZelReal,
};

// The runtime's own identifiers are in the list so that ours cannot shadow one of them.
constexpr std::array kOtherIds = {
    LIBID_CORVANELib, GUID_NULL,    IID_IUnknown,          IID_IDispatch,  IID_IClassFactory,
    IID_IEnumVARIANT, IID_IMarshal, IID_ISupportErrorInfo, IID_IErrorInfo, IID_ICreateErrorInfo};

// Joins 30 interface ids, 28 class ids and 10 others into one array of 68. The array is zeroed
// first; a slot left unfilled would equal GUID_NULL, which is in the list, and so fail the
// distinctness check.
constexpr auto AllIds() {
  std::array<GUID, AllInterfaces::kIds.size() + kClassIds.size() + kOtherIds.size()> all{};
  std::size_t n = 0;
  for (const GUID& id : AllInterfaces::kIds) all[n++] = id;
  for (const GUID& id : kClassIds) all[n++] = id;
  for (const GUID& id : kOtherIds) all[n++] = id;
  return all;
}

// Compares each id with those after it, 2278 pairs for 68 ids. Starting at i + 1 avoids comparing
// an id with itself. Since GUID_NULL takes part, an interface or class with an all-zero id is
// caught as well.
constexpr bool AllDistinct() {
  constexpr auto ids = AllIds();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    for (std::size_t j = i + 1; j < ids.size(); ++j) {
      if (IsEqualGUID(ids[i], ids[j])) return false;
    }
  }
  return true;
}

// The body holds static assertions alone, so a violation stops the build, and at run time there is
// nothing left to fail.
TEST(InterfacesCompileTest, ShapeAndIdentifiers) {
  static_assert(AllInterfaces::kIds.size() == 30);
  static_assert(kClassIds.size() == 28);
  static_assert(AllInterfaces::kComLayout);
  static_assert(AllInterfaces::kTraitsBaseIsBase);
  static_assert(AllDistinct());

  static_assert(std::is_base_of_v<IZelSoftwareModule, IZelSoftwareModule2>);
  static_assert(std::is_base_of_v<IZelSession, IZelDriverSession>);
  // Stricter than kTraitsBaseIsBase, which would also accept IDispatch here because it is a base
  // too. The traits must name the direct parent, or a walk along the bases would skip IZelSession.
  static_assert(std::is_same_v<cvplat::InterfaceTraits<IZelDriverSession>::Base, IZelSession>);
  static_assert(
      std::is_same_v<cvplat::InterfaceTraits<IZelSoftwareModule2>::Base, IZelSoftwareModule>);
  // Each of the six kinds can be handed out and held as an IZelDataComponent.
  static_assert(std::is_base_of_v<IZelDataComponent, IZelBoolean> &&
                std::is_base_of_v<IZelDataComponent, IZelInteger> &&
                std::is_base_of_v<IZelDataComponent, IZelReal> &&
                std::is_base_of_v<IZelDataComponent, IZelString> &&
                std::is_base_of_v<IZelDataComponent, IZelAPIReference> &&
                std::is_base_of_v<IZelDataComponent, IZelStructure>);
}

}  // namespace
