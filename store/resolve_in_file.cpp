// Resolving a name from a store file: through the resolve index when it matches the file, else
// from a full read, which also (re)builds the index when the folder can be written.
#include <corvane/resolve.h>
#include <platform/bstr_string.h>
#include <platform/errorinfo.h>
#include <platform/object.h>
#include <platform/variant.h>

#include "reporting/error_reporting.h"
#include "store/config_store.h"
#include "store/file_digest.h"
#include "store/resolve_index.h"

namespace corvane {
namespace {

using namespace resolve_index;

HRESULT NotFound(const cvplat::Bstr& name) {
  return ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_SESSION_NOT_FOUND, u"Session", name.view());
}

// The answer from a usable index; false when the index does not match the file (or is damaged)
// and the file must be read.
bool FromIndex(const std::string& file, const std::string& indexPath, const std::string& collation,
               const std::string& key, Resolution* answer, bool* absent) {
  IndexReader index;
  if (!index.Open(indexPath, collation)) return false;
  FileIdentity now;
  if (!StatIdentity(file, &now) || now.size != index.source().identity.size) return false;
  if (!now.SameAs(index.source().identity) || index.source().Racy()) {
    // The bytes decide. The clock is read first (a temporary beside the index, which is also
    // where a refreshed copy goes), so that a change after the digest is stamped later.
    cvplat::BuiltFile refreshed(indexPath);
    Source current;
    const std::int64_t checked = refreshed.ok() ? Nanoseconds(refreshed.madeAt()) : 0;
    if (!ReadSource(file, checked, &current) || current.digest != index.source().digest) return false;
    if (refreshed.ok() && !current.Racy()) index.CopyInto(refreshed, current);
  }
  switch (index.Find(key, answer)) {
    case IndexReader::Lookup::kFound: return true;
    case IndexReader::Lookup::kAbsent: *absent = true; return true;
    case IndexReader::Lookup::kDamaged: return false;
  }
  return false;
}

// A full read; the index is written from it first when the folder takes one.
HRESULT FromRead(const std::string& file, const std::string& indexPath, const std::string& collation,
                 std::string_view name, Resolution* answer) {
  cvplat::BuiltFile built(indexPath);
  Source source;
  // The file's state is taken before it is read, and its digest is of the bytes the read parsed:
  // a change after that makes the index disagree with the file, and the next look-up reads it
  // again; a change while it is read shows in its state after the read, and no index is written.
  const bool indexable = built.ok() && StatIdentity(file, &source.identity);
  if (indexable) source.checked = Nanoseconds(built.madeAt());
  cvplat::ComPtr<IZelConfigStore> store;
  HRESULT hr = CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                                store.put_void());
  if (FAILED(hr)) return hr;
  ZelConfigStore* impl = cvplat::FacetOf<ZelConfigStore>(store.get());
  if (!impl) return E_UNEXPECTED;
  StreamDigest read;
  hr = impl->DeserializeDigesting(cvplat::Bstr::FromUtf8(file).get(), &read);
  if (FAILED(hr)) return hr;
  source.digest = read.Final();
  FileIdentity after;
  if (indexable && read.Size() == static_cast<std::uint64_t>(source.identity.size) && StatIdentity(file, &after) &&
      after.SameAs(source.identity)) {
    WriteIndex(store.get(), source, collation, built);
    DiscardErrorRecord();
  }
  return ResolveInStore(store.get(), name, answer);
}

}  // namespace

HRESULT ResolveInFile(const std::string& file, std::string_view name, Resolution* answer) {
  return cvplat::Guarded([&]() -> HRESULT {
    if (!answer) return ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_POINTER, u"Resolve");
    const cvplat::Bstr text = cvplat::Bstr::FromUtf8(name);
    const std::string indexPath = resolve_index::IndexPathFor(file);
    const std::string collation = cvplat::CollationIdentity();
    Resolution found;
    bool absent = false;
    if (!file.empty() && FromIndex(file, indexPath, collation, cvplat::CollationSortKey(text.view()), &found, &absent)) {
      if (absent) return NotFound(text);
      found.name = std::string(name);
      *answer = std::move(found);
      return S_OK;
    }
    return FromRead(file, indexPath, collation, name, answer);
  });
}

}  // namespace corvane
