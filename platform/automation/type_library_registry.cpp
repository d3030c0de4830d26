// Loading type libraries from files and from the registry, registering them, and checking what
// of a registration is in place.
//
// TypeLib keys are shared between the two registry views, as the object runtime shares them, so
// they are written to both; Interface keys belong to the native view, next to the class keys.
#include <platform/bstr_string.h>
#include <platform/guid.h>
#include <platform/object.h>
#include <platform/registrar.h>
#include <platform/text.h>
#include <platform/type_library_model.h>
#include <platform/version.h>

#include <charconv>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace cvplat {
namespace {

// Writes, reads, checks and removes type library registrations under HKEY_CLASSES_ROOT, and loads
// libraries from a file or by registered identifier. A registered load runs in two stages: a
// version key and then a locale and platform below it yield a path, and the file at that path is
// parsed into a model that becomes the ITypeLib. Registering and removing both walk the interfaces
// the library itself describes, so removal has to load the file before it deletes the version key
// that leads to it. Registry writes are made while a RegistryBatch is alive, and success needs its
// Commit to succeed as well.
constexpr REGSAM kBothViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
// Dual interfaces are marshaled by the object runtime's own automation proxy.
constexpr const char* kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";

// Lowercase and unpadded: 1033 gives "409" and 10 gives "a". A 32-bit value needs at most eight
// digits, so the buffer cannot truncate it.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// Both numbers are written in hexadecimal, so version 1.10 lives under "1.a". ChooseVersion parses
// them in base 16 and relies on this.
std::string VersionKey(REFGUID libid, WORD major, WORD minor) {
  return "TypeLib\\" + GuidToString(libid) + "\\" + Hex(major) + "." + Hex(minor);
}

LONG SetString(REGSAM view, const std::string& key, const char* name, const std::string& value) {
  return SetRegistryString(HKEY_CLASSES_ROOT, view, key, name, value);
}

std::optional<std::string> GetString(REGSAM view, const std::string& key, const char* name) {
  return GetRegistryString(HKEY_CLASSES_ROOT, view, key, name);
}

// A key that cannot be opened yields an empty list, the same as a key without children; callers
// cannot tell the two apart.
std::vector<std::string> SubKeys(REGSAM view, const std::string& key) {
  std::vector<std::string> names;
  HKEY handle = nullptr;
  if (ThrowIfOutOfMemory(RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, &handle)) !=
      ERROR_SUCCESS) {
    return names;
  }
  LONG status = ERROR_SUCCESS;
  // Growing the vector can throw, and the raw handle has no owner that would close it.
  try {
    for (DWORD i = 0;; ++i) {
      char name[256];
      // In and out: the call reads the buffer's capacity here and replaces it with the name's
      // length, so it is set anew for each key.
      DWORD length = sizeof name;
      status = RegEnumKeyExA(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
  } catch (...) {
    RegCloseKey(handle);
    throw;
  }
  RegCloseKey(handle);
  // Checked only after the handle is closed, so that an exception does not leak it.
  // ERROR_NO_MORE_ITEMS is the normal end of the loop; other errors that do not throw here leave
  // the names read so far.
  ThrowIfOutOfMemory(status);
  return names;
}

LONG DeleteTree(REGSAM view, const std::string& key) {
  return DeleteRegistryTree(HKEY_CLASSES_ROOT, view, key);
}

// The whole text must be hexadecimal digits: "1g" stops before its end and is refused. Four digits
// at most keep the value within a WORD.
bool ParseHex(std::string_view text, unsigned* out) {
  if (text.empty() || text.size() > 4) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

// The registered version to load for major.minor: the same major, the highest minor that is at
// least the one asked for.
std::optional<std::string> ChooseVersion(REFGUID libid, WORD major, WORD minor) {
  std::optional<std::string> best;
  unsigned bestMinor = 0;
  for (const std::string& name : SubKeys(KEY_WOW64_64KEY, "TypeLib\\" + GuidToString(libid))) {
    const std::size_t dot = name.find('.');
    unsigned foundMajor = 0;
    unsigned foundMinor = 0;
    if (dot == std::string::npos || !ParseHex(std::string_view(name).substr(0, dot), &foundMajor) ||
        !ParseHex(std::string_view(name).substr(dot + 1), &foundMinor)) {
      continue;
    }
    // Minors are compared as numbers. Asked for 1.2 with 1.1, 1.9, 1.a and 2.0 registered, this
    // picks "1.a": 1.1 is too low, 2.0 has another major, and 10 beats 9. Testing for an empty
    // best lets minor 0 be taken, since it would not exceed the initial bestMinor. The name is
    // kept as found because it is used again as a key name.
    if (foundMajor == major && foundMinor >= minor && (!best || foundMinor > bestMinor)) {
      best = name;
      bestMinor = foundMinor;
    }
  }
  return best;
}

// The file registered under one version key.
HRESULT PathOfVersion(const std::string& versionKey, LCID lcid, std::string* path) {
  // The locale asked for, then its language alone, then the neutral one; a library registered
  // for one locale only is then taken whatever locale the caller named, as callers that pass 0
  // or the user's default expect.
  std::vector<std::string> locales{Hex(lcid), Hex(lcid & 0x3FF), std::string("0")};
  // For 0x409 the list begins with "409", "9" and "0". FLAGS and HELPDIR sit beside the locale
  // keys, and ParseHex drops them as longer than four characters. A locale listed twice only costs
  // a repeated lookup.
  for (const std::string& name : SubKeys(KEY_WOW64_64KEY, versionKey)) {
    unsigned ignored = 0;
    if (ParseHex(name, &ignored)) locales.push_back(name);
  }
  for (const std::string& locale : locales) {
    // The locale outranks the platform: a win32 file for the requested locale is taken before a
    // win64 file for the neutral one. Empty values do not end the search.
    for (const char* platform : {"win64", "win32"}) {
      if (auto found = GetString(KEY_WOW64_64KEY, versionKey + "\\" + locale + "\\" + platform, nullptr);
          found && !found->empty()) {
        *path = *found;
        return S_OK;
      }
    }
  }
  return TYPE_E_LIBNOTREGISTERED;
}

// The version is settled first and not revisited: if the highest suitable minor names no file, the
// result is TYPE_E_LIBNOTREGISTERED even when a lower minor has one.
HRESULT RegisteredPath(REFGUID libid, WORD major, WORD minor, LCID lcid, std::string* path) {
  const std::optional<std::string> version = ChooseVersion(libid, major, minor);
  if (!version) return TYPE_E_LIBNOTREGISTERED;
  return PathOfVersion("TypeLib\\" + GuidToString(libid) + "\\" + *version, lcid, path);
}

// A copy of the attributes that outlives the TLIBATTR, which has to go back to the library that
// lent it.
struct LibAttr {
  GUID libid;
  WORD major;
  WORD minor;
  LCID lcid;
};

// On failure *out is left as it was, so a caller that goes on regardless must have initialized it.
HRESULT ReadAttr(ITypeLib* library, LibAttr* out) {
  TLIBATTR* attr = nullptr;
  const HRESULT hr = library->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  *out = LibAttr{attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid};
  library->ReleaseTLibAttr(attr);
  return S_OK;
}

// Memory running out while the library is described must fail the registration, not write an
// empty name or leave an interface out.
HRESULT Described(HRESULT hr) {
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  return hr;
}

std::string NameOf(ITypeLib* library) {
  BSTR nameText = nullptr;
  // Index -1 asks for the documentation of the library itself instead of one of its types.
  Described(library->GetDocumentation(-1, &nameText, nullptr, nullptr, nullptr));
  return ToUtf8(Bstr::Adopt(nameText).view());
}

// The identifiers and names of the library's interfaces.
std::vector<std::pair<GUID, std::string>> InterfacesOf(ITypeLib* library) {
  std::vector<std::pair<GUID, std::string>> found;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    TYPEKIND kind{};
    if (FAILED(Described(library->GetTypeInfoType(i, &kind))) || (kind != TKIND_DISPATCH && kind != TKIND_INTERFACE)) {
      continue;
    }
    ComPtr<ITypeInfo> info;
    if (FAILED(Described(library->GetTypeInfo(i, info.put())))) continue;
    TYPEATTR* attr = nullptr;
    if (FAILED(Described(info->GetTypeAttr(&attr)))) continue;
    // Copied before the release, after which attr must not be read.
    const GUID iid = attr->guid;
    info->ReleaseTypeAttr(attr);
    BSTR name = nullptr;
    Described(library->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr));
    const Bstr owned = Bstr::Adopt(name);
    found.emplace_back(iid, ToUtf8(owned.view()));
  }
  return found;
}

// Returns the first error met, or ERROR_SUCCESS. The caller keeps the batch open around this call
// and commits it afterwards.
LONG WriteRegistration(ITypeLib* library, const LibAttr& attr, const std::string& path,
                       const std::string& helpDir) {
  const std::string name = NameOf(library);
  const std::string versionKey = VersionKey(attr.libid, attr.major, attr.minor);
  const std::string libid = GuidToString(attr.libid);
  const std::string version = Hex(attr.major) + "." + Hex(attr.minor);
  LONG status = ERROR_SUCCESS;
  // Keeps the first failure; later results cannot overwrite it. The returned bool lets && end a
  // chain of writes at the step that failed.
  auto step = [&](LONG result) {
    if (status == ERROR_SUCCESS) status = result;
    return status == ERROR_SUCCESS;
  };
  for (REGSAM view : kBothViews) {
    step(SetString(view, versionKey, nullptr, name)) &&
        step(SetString(view, versionKey + "\\" + Hex(attr.lcid) + "\\win64", nullptr, path)) &&
        step(SetString(view, versionKey + "\\FLAGS", nullptr, "0")) &&
        step(SetString(view, versionKey + "\\HELPDIR", nullptr, helpDir));
  }
  for (const auto& [iid, interfaceName] : InterfacesOf(library)) {
    const std::string key = "Interface\\" + GuidToString(iid);
    // The old key is removed first so that values and subkeys of an earlier registration do not
    // survive beside the new ones. The libid and version written at the end are what
    // UnRegisterTypeLib compares to decide who owns the interface.
    step(DeleteTree(KEY_WOW64_64KEY, key)) && step(SetString(KEY_WOW64_64KEY, key, nullptr, interfaceName)) &&
        step(SetString(KEY_WOW64_64KEY, key + "\\ProxyStubClsid", nullptr, kAutomationProxy)) &&
        step(SetString(KEY_WOW64_64KEY, key + "\\ProxyStubClsid32", nullptr, kAutomationProxy)) &&
        step(SetString(KEY_WOW64_64KEY, key + "\\TypeLib", nullptr, libid)) &&
        step(SetString(KEY_WOW64_64KEY, key + "\\TypeLib", "Version", version));
  }
  return status;
}

}  // namespace

// Only reads the registry. The library counts as one checked item and each interface found as
// another; whatever is absent or differs is described in gaps.missing.
void CheckTypeLibRegistration(ITypeLib* library, const std::string& path, RegistrationGaps& gaps) {
  LibAttr attr{};
  const bool described = SUCCEEDED(ReadAttr(library, &attr));
  const std::string libid = GuidToString(attr.libid);
  ++gaps.checked;
  std::string what = "type library " + NameOf(library) + " " + Hex(attr.major) + "." + Hex(attr.minor) + " " + libid;
  if (!described) {
    gaps.missing.push_back(std::move(what));
    return;
  }
  const std::string file = VersionKey(attr.libid, attr.major, attr.minor) + "\\" + Hex(attr.lcid) + "\\win64";
  std::optional<std::string> other;
  bool complete = true;
  for (REGSAM view : kBothViews) {
    const std::optional<std::string> registered = GetString(view, file, nullptr);
    // An absent value compares unequal to the path, so it counts as a gap just like a different
    // file.
    if (registered == path) continue;
    complete = false;
    // The first foreign path found is kept for the message. Gaps in both views still make a single
    // entry for the library.
    if (registered && !registered->empty() && !other) other = registered;
  }
  if (!complete) gaps.missing.push_back(other ? what + ", registered for " + *other : what);
  for (const auto& [iid, interfaceName] : InterfacesOf(library)) {
    ++gaps.checked;
    const std::string key = "Interface\\" + GuidToString(iid);
    // An interface whose key names another library is reported too, not only one without a key.
    if (GetString(KEY_WOW64_64KEY, key + "\\TypeLib", nullptr) != libid) {
      gaps.missing.push_back("interface " + interfaceName + " " + GuidToString(iid));
    }
  }
}

}  // namespace cvplat

namespace {

// Memory running out is told as such: a caller that takes TYPE_E_REGISTRYACCESS from
// UnRegisterTypeLib for "nothing was registered" must not take a failed removal for that.
HRESULT RegistrationResult(LONG written, LONG saved) {
  if (written == ERROR_OUTOFMEMORY || saved == ERROR_OUTOFMEMORY) return E_OUTOFMEMORY;
  return written == ERROR_SUCCESS && saved == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

}  // namespace

// The output is cleared before any work, so the early failures leave null behind. A file whose
// note cannot be read gives TYPE_E_CANTLOADLIBRARY, while text that was read but does not parse
// gives TYPE_E_INVDATAREAD.
HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** ppTLib) {
  if (!ppTLib) return E_INVALIDARG;
  *ppTLib = nullptr;
  if (!file) return E_INVALIDARG;
  return cvplat::Guarded([&] {
    const std::string path = cvplat::ToUtf8(file);
    std::string text;
    if (!cvplat::ReadFileNote(path, cvplat::kTypeLibraryNoteType, cvplat::kMaxTypeLibraryText, &text)) {
      return TYPE_E_CANTLOADLIBRARY;
    }
    cvplat::TypeLibModel model;
    if (!cvplat::ReadTypeLibrary(text, &model, nullptr)) return TYPE_E_INVDATAREAD;
    return cvplat::CreateTypeLibrary(std::move(model), path, ppTLib);
  });
}

// On success the caller owns the returned string and frees it; detach gives up this function's
// hold on it.
HRESULT QueryPathOfRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, BSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  return cvplat::Guarded([&] {
    std::string found;
    const HRESULT hr = cvplat::RegisteredPath(libid, major, minor, lcid, &found);
    if (FAILED(hr)) return hr;
    *path = cvplat::Bstr::FromUtf8(found).detach();
    return S_OK;
  });
}

HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** ppTLib) {
  if (!ppTLib) return E_INVALIDARG;
  *ppTLib = nullptr;
  BSTR path = nullptr;
  const HRESULT hr = QueryPathOfRegTypeLib(libid, major, minor, lcid, &path);
  if (FAILED(hr)) return hr;
  // Takes over the string from the query so that it is freed on return, after LoadTypeLib has used
  // it.
  const cvplat::Bstr owned = cvplat::Bstr::Adopt(path);
  return LoadTypeLib(owned.get(), ppTLib);
}

HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
  if (!ptlib || !szFullPath) return E_INVALIDARG;
  return cvplat::Guarded([&] {
    cvplat::LibAttr attr{};
    const HRESULT hr = cvplat::ReadAttr(ptlib, &attr);
    if (FAILED(hr)) return hr;
    const std::string path = cvplat::ToUtf8(szFullPath);
    // A null help directory is registered as an empty HELPDIR value.
    const std::string helpDir = szHelpDir ? cvplat::ToUtf8(szHelpDir) : std::string();
    cvplat::RegistryBatch batch;
    const LONG status = cvplat::WriteRegistration(ptlib, attr, path, helpDir);
    // Commit runs even after a failed write, and RegistrationResult weighs both codes.
    const LONG saved = batch.Commit();
    return RegistrationResult(status, saved);
  });
}

// Removes exactly major.minor, without ChooseVersion's search for a higher minor. The locale only
// helps to find the file that lists the interfaces; the version key goes with all its locales.
HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND) {
  return cvplat::Guarded([&] {
    const std::string versionKey = cvplat::VersionKey(libid, major, minor);
    const std::string libKey = "TypeLib\\" + cvplat::GuidToString(libid);
    std::string path;
    // WriteRegistration stores the library's name as this key's default value, so its absence
    // means this version is not registered.
    if (!cvplat::GetString(KEY_WOW64_64KEY, versionKey, nullptr)) return TYPE_E_REGISTRYACCESS;
    cvplat::RegistryBatch batch;
    LONG status = ERROR_SUCCESS;
    // The interfaces go with the version that described them, unless another library, or another
    // version of this one, has since claimed them. The file is this version's own: a newer minor
    // version that LoadRegTypeLib would choose describes interfaces that stay registered.
    if (SUCCEEDED(cvplat::Described(cvplat::PathOfVersion(versionKey, lcid, &path)))) {
      cvplat::ComPtr<ITypeLib> library;
      if (SUCCEEDED(cvplat::Described(LoadTypeLib(cvplat::ToUtf16(path).c_str(), library.put())))) {
        const std::string version = cvplat::Hex(major) + "." + cvplat::Hex(minor);
        for (const auto& [iid, name] : cvplat::InterfacesOf(library.get())) {
          const std::string key = "Interface\\" + cvplat::GuidToString(iid);
          const auto owner = cvplat::GetString(KEY_WOW64_64KEY, key + "\\TypeLib", nullptr);
          const auto ownerVersion = cvplat::GetString(KEY_WOW64_64KEY, key + "\\TypeLib", "Version");
          // When removing 1.2, an interface marked "1.3" stays. One with the right libid but no
          // Version value is taken to belong to this version.
          if (owner && *owner == cvplat::GuidToString(libid) && (!ownerVersion || *ownerVersion == version) &&
              status == ERROR_SUCCESS) {
            status = cvplat::DeleteTree(KEY_WOW64_64KEY, key);
          }
        }
      }
    }
    for (REGSAM view : cvplat::kBothViews) {
      if (status == ERROR_SUCCESS) status = cvplat::DeleteTree(view, versionKey);
      // The library's own key goes only with its last version: removing 1.0 while 1.1 remains
      // leaves it in place.
      if (status == ERROR_SUCCESS && cvplat::SubKeys(view, libKey).empty()) {
        status = cvplat::DeleteTree(view, libKey);
      }
    }
    const LONG saved = batch.Commit();
    return RegistrationResult(status, saved);
  });
}
