// The in-process object runtime: class registration, creation by class identity, ProgIDs,
// task memory and the free-threaded marshaler.
#pragma once

#include <platform/interfaces.h>

#include <atomic>

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// C linkage, so that C clients (<platform/platform_c.h>) call the same functions.
extern "C" {
// The runtime needs no set-up: a thread's first CoInitializeEx answers S_OK, later ones S_FALSE,
// each to be matched by a CoUninitialize, as callers written for other runtimes expect.
HRESULT CoInitializeEx(void* pvReserved, DWORD dwCoInit);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv);
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid,
                         void** ppv);
// The versioned ProgID of a class; the result is allocated with CoTaskMemAlloc.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
void* CoTaskMemAlloc(std::size_t cb);
void CoTaskMemFree(void* pv);
// Creates a free-threaded marshaler aggregated on punkOuter; *ppunkMarshal is its inner unknown.
HRESULT CoCreateFreeThreadedMarshaler(IUnknown* punkOuter, IUnknown** ppunkMarshal);
// Unloads every library the runtime loaded from the registry whose DllCanUnloadNow says it may go.
void CoFreeUnusedLibraries();
}  // extern "C"

namespace cvplat {
// Creates an instance. outer is the controlling unknown when the object is aggregated; the
// runtime has already checked that an aggregated request asks for IID_IUnknown.
using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

struct ClassRegistration {
  CLSID clsid;
  const char* progId;                 // versioned, e.g. "Vendor.Class.1"
  const char* versionIndependentProgId;
  CreateFunction create;              // null: known by name, not creatable
};

// Libraries register their classes when they are loaded; such classes are creatable without
// entries in the registry. Registering a CLSID again replaces the earlier entry.
void RegisterClass(const ClassRegistration& registration);
void UnregisterClass(REFCLSID clsid);

// A class factory over a CreateFunction. LockServer counts in serverLocks, the lock count of the
// library that serves the class, when given; otherwise in the process-wide count below.
HRESULT CreateClassFactory(CreateFunction create, REFIID riid, void** ppv,
                           std::atomic<long>* serverLocks = nullptr);

// Live objects built on the object templates plus factory locks, for all libraries together.
long LiveObjectCount();
void ObjectCreated();
void ObjectDestroyed();
}  // namespace cvplat
