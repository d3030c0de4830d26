// The store's shape: its global collections in one table, and the orders in which they are
// created, cleared, released, written and read, and listed by the corvane tool. The store object,
// its record (collections/store_collections.h), the store file and the tool loop over this table,
// so a collection more is a row here, its place in each order, and its class (which names its
// slot in the store's record). Only public names appear, so the tool reads the same table.
#pragma once

#include <corvane/corvane.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace corvane {

class ZelLogicalNameCollection;
class ZelSessionCollection;
class ZelDriverSessionCollection;
class ZelHardwareAssetCollection;
class ZelPublishedAPICollection;
class ZelSoftwareModuleCollection;

// One global collection: Interface is what clients get, Implementation the library's class.
template <class InterfaceType, class ImplementationType>
struct StoreCollectionRow {
  using Interface = InterfaceType;
  using Implementation = ImplementationType;

  std::string_view element;                         // its element in the store file
  const CLSID* classId;                             // the class the store creates
  HRESULT (IZelConfigStore::*getter)(Interface**);  // how a client reaches it
  std::string_view toolName;                        // what the corvane tool calls it
};

template <class Implementation, class Interface>
constexpr StoreCollectionRow<Interface, Implementation> StoreCollection(
    std::string_view element, const CLSID& classId, HRESULT (IZelConfigStore::*getter)(Interface**),
    std::string_view toolName) {
  return {element, &classId, getter, toolName};
}

// clang-format off
inline constexpr std::tuple kStoreCollections{
    //             the library's class          element in the file  class id                             getter                                   tool's name
    StoreCollection<ZelLogicalNameCollection>   ("LogicalNames",    CLSID_ZelLogicalNameCollection,    &IZelConfigStore::get_LogicalNames,    "LogicalNames"),
    StoreCollection<ZelSessionCollection>       ("Sessions",        CLSID_ZelSessionCollection,        &IZelConfigStore::get_Sessions,        "Sessions"),
    StoreCollection<ZelDriverSessionCollection> ("DriverSessions",  CLSID_ZelDriverSessionCollection,  &IZelConfigStore::get_DriverSessions,  "DriverSessions"),
    StoreCollection<ZelHardwareAssetCollection> ("HardwareAssets",  CLSID_ZelHardwareAssetCollection,  &IZelConfigStore::get_HardwareAssets,  "HardwareAssets"),
    StoreCollection<ZelPublishedAPICollection>  ("PublishedAPIs",   CLSID_ZelPublishedAPICollection,   &IZelConfigStore::get_PublishedAPIs,   "PublishedAPIs"),
    StoreCollection<ZelSoftwareModuleCollection>("SoftwareModules", CLSID_ZelSoftwareModuleCollection, &IZelConfigStore::get_SoftwareModules, "SoftwareModules"),
};
// clang-format on

inline constexpr std::size_t kStoreCollectionCount = std::tuple_size_v<decltype(kStoreCollections)>;

// An order names every row once, by its element.
using StoreCollectionOrder = std::array<std::string_view, kStoreCollectionCount>;

// Clearing (EmptyStore: before a read, after a failed one, when the store goes): referrers before
// what they refer to, logical names, then sessions, then the assets sessions use; and Sessions
// before DriverSessions, which takes each driver session out of both (ClearedEntry), so that
// DriverSessions is empty by its turn. Clearing refuses nothing and forgets each element's
// referrers wholesale, so the emptied store comes out the same in any order (published APIs, for
// one, go before the modules that name them).
inline constexpr StoreCollectionOrder kClearOrder{
    "LogicalNames", "Sessions", "DriverSessions", "HardwareAssets", "PublishedAPIs", "SoftwareModules"};

// Creating (with linking each to the store's record) and releasing follow clearing, though any
// order would do: no collection touches another while it is created, and by release every one is
// empty and the record detached.
inline constexpr const StoreCollectionOrder& kCreateOrder = kClearOrder;
inline constexpr const StoreCollectionOrder& kReleaseOrder = kClearOrder;

// Writing: the schema's sequence, which also puts each object's definition in its own collection:
// an object is defined where it is first written and referred to by id afterwards, and every
// collection comes before those whose elements refer to its elements (APIs, modules, assets,
// sessions, logical names). Reading follows the file, which the schema holds to this order; the
// reader finds each collection by its element.
inline constexpr StoreCollectionOrder kFileOrder{
    "PublishedAPIs", "SoftwareModules", "HardwareAssets", "DriverSessions", "Sessions", "LogicalNames"};

// The tool: the order in which `show` prints them and a path's error message lists them.
inline constexpr StoreCollectionOrder kToolOrder{
    "PublishedAPIs", "SoftwareModules", "HardwareAssets", "Sessions", "DriverSessions", "LogicalNames"};

// Calls visit(row) for each row, in order.
template <class Visit>
constexpr void ForEachStoreCollection(const StoreCollectionOrder& order, Visit&& visit) {
  for (const std::string_view element : order) {
    std::apply([&](const auto&... row) { ((row.element == element ? visit(row) : void()), ...); },
               kStoreCollections);
  }
}

// The row of the collection clients reach through Interface.
template <class Interface>
constexpr const auto& StoreCollectionOf() {
  constexpr std::size_t index = []<class... Rows>(const std::tuple<Rows...>&) {
    constexpr std::array<bool, sizeof...(Rows)> matches{
        std::is_same_v<Interface, typename Rows::Interface>...};
    std::size_t position = 0;
    while (position < matches.size() && !matches[position]) ++position;
    return position;
  }(kStoreCollections);
  return std::get<index>(kStoreCollections);
}

namespace store_shape_checks {

constexpr bool NamesEveryRowOnce(const StoreCollectionOrder& order) {
  return std::apply(
      [&](const auto&... row) {
        const auto times = [&](std::string_view element) {
          std::size_t count = 0;
          for (const std::string_view named : order) count += named == element ? 1 : 0;
          return count;
        };
        return ((times(row.element) == 1) && ...);
      },
      kStoreCollections);
}

static_assert(NamesEveryRowOnce(kClearOrder), "the clearing order must name every collection once");
static_assert(NamesEveryRowOnce(kFileOrder), "the file order must name every collection once");
static_assert(NamesEveryRowOnce(kToolOrder), "the tool's order must name every collection once");

}  // namespace store_shape_checks

}  // namespace corvane
