// The record of a store's global collections that every object of the store points to.
//
// Objects hold a StoreLink, a counted handle on the record: when the store goes it detaches the
// record, and every link that still points at it then reads as "no store". A collection or
// element that outlives its store therefore never reaches freed memory.
#pragma once

#include <atomic>
#include <utility>

namespace corvane {

class ZelLogicalNameCollection;
class ZelPublishedAPICollection;
class ZelSoftwareModuleCollection;
class ZelSessionCollection;
class ZelDriverSessionCollection;
class ZelHardwareAssetCollection;

// One slot per global collection; the store's shape (store/store_shape.h) lists them, and each
// collection class names its own slot (kGlobalSlot).
struct ZelStoreCollections {
  ZelLogicalNameCollection* logicalNames = nullptr;
  ZelPublishedAPICollection* publishedApis = nullptr;
  ZelSoftwareModuleCollection* softwareModules = nullptr;
  ZelSessionCollection* sessions = nullptr;
  ZelDriverSessionCollection* driverSessions = nullptr;
  ZelHardwareAssetCollection* hardwareAssets = nullptr;

  bool alive = true;
  std::atomic<long> references{0};

  // Called by the store when it goes, with the slots of its collections: no object sees the
  // record as a store any more.
  template <class... Slots>
  void Detach(Slots... slots) {
    alive = false;
    ((this->*slots = nullptr), ...);
  }
};

// A counted handle on a ZelStoreCollections record. get() yields null once the store is gone.
class StoreLink {
 public:
  StoreLink() = default;
  explicit StoreLink(ZelStoreCollections* record) : record_(record) { Acquire(); }
  StoreLink(const StoreLink& other) : record_(other.record_) { Acquire(); }
  StoreLink(StoreLink&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
  StoreLink& operator=(StoreLink other) noexcept {
    std::swap(record_, other.record_);
    return *this;
  }
  ~StoreLink() { ReleaseRecord(); }

  ZelStoreCollections* get() const { return record_ && record_->alive ? record_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const StoreLink& other) const { return get() == other.get(); }
  bool Is(const ZelStoreCollections* store) const { return get() == store; }

 private:
  void Acquire() {
    if (record_) ++record_->references;
  }
  void ReleaseRecord() {
    if (record_ && --record_->references == 0) delete record_;
    record_ = nullptr;
  }
  ZelStoreCollections* record_ = nullptr;
};

}  // namespace corvane
