// The library's entry points as an in-process server: the object runtime of a client that does
// not link the library loads it by the path registered for a class and calls these by name.
#pragma once

#include <platform/platform.h>

#define CORVANE_EXPORT extern "C" __attribute__((visibility("default")))

// A factory for one of the library's classes; CLASS_E_CLASSNOTAVAILABLE for any other class.
CORVANE_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// S_OK when no object of the library is alive and no factory is locked; S_FALSE otherwise.
CORVANE_EXPORT HRESULT DllCanUnloadNow();
// Writes (or removes) the registry entries of every class and the type library in one registry
// batch: the registry file gets all of them or, on any failure, none.
CORVANE_EXPORT HRESULT DllRegisterServer();
CORVANE_EXPORT HRESULT DllUnregisterServer();
