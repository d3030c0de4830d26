/*
 * Implements the base of reference-counted objects and the process-wide count of live ones. A new
 * object is its own outer; interface queries try its own interfaces first, then QueryAggregated.
 */
#include <platform/object.h>

namespace cvplat {

namespace {
std::atomic<long> g_liveObjects{0};
}

long LiveObjectCount() { return g_liveObjects.load(); }
void ObjectCreated() { ++g_liveObjects; }
void ObjectDestroyed() { --g_liveObjects; }

ObjectRoot::ObjectRoot() : outer_(&inner_) {
  inner_.owner = this;
  ObjectCreated();
}

ObjectRoot::~ObjectRoot() { ObjectDestroyed(); }

HRESULT ObjectRoot::QueryAggregated(REFIID, void**) { return E_NOINTERFACE; }

HRESULT ObjectRoot::InnerQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (void* found = FindInterface(riid)) {
    static_cast<IUnknown*>(found)->AddRef();
    *ppv = found;
    return S_OK;
  }
  return QueryAggregated(riid, ppv);
}

ULONG ObjectRoot::InnerRelease() {
  // The count is kept in a local because refs_ no longer exists once the object has deleted
  // itself.
  ULONG left = --refs_;
  if (left == 0) {
    // A guard count keeps re-entrant AddRef/Release pairs during destruction harmless.
    refs_ = 1;
    delete this;
  }
  return left;
}

}  // namespace cvplat
