// Base of every object that can belong to a store: it carries the store link.
#pragma once

#include <platform/guid.h>

#include "collections/store_collections.h"

namespace corvane {

class ZelCSComponentBase {
 public:
  static constexpr IID kFacetId = {0xD85CEE4B, 0xA4AF, 0x4D84, {0x93, 0x3D, 0x46, 0xF6, 0xE6, 0x88, 0x61, 0x22}};

  virtual ~ZelCSComponentBase() = default;

  const StoreLink& Store() const { return store_; }
  ZelStoreCollections* StoreRecord() const { return store_.get(); }
  void SetStore(const StoreLink& store) { store_ = store; }
  void ClearStore() { store_ = StoreLink(); }

 private:
  StoreLink store_;
};

}  // namespace corvane
