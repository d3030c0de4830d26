#include "store/saved_store_index.h"

#include <platform/com_ptr.h>
#include <platform/errorinfo.h>
#include <platform/file_io.h>
#include <platform/variant.h>

#include "store/resolve_index.h"

namespace corvane {

void IndexSavedStore(IZelConfigStore* store, const std::string& file) noexcept {
  cvplat::ComPtr<IErrorInfo> kept;
  GetErrorInfo(0, kept.put());
  try {
    using namespace resolve_index;
    const std::string indexPath = IndexPathFor(file);
    bool written = false;
    {
      cvplat::BuiltFile built(indexPath);
      Source source;
      // The answers come from the store in memory, the identity and digest from the file as it
      // is now: a writer that replaced the file in the few calls since the save's rename would
      // go unnoticed. Any change from here on is noticed by the identity or the digest.
      if (built.ok() && ReadSource(file, Nanoseconds(built.madeAt()), &source))
        written = WriteIndex(store, source, cvplat::CollationIdentity(), built);
    }
    if (!written) cvplat::io::Remove(indexPath.c_str());
  } catch (...) {
    // Out of memory on the way: the save stands, the index is only a cache.
  }
  SetErrorInfo(0, kept.get());
}

}  // namespace corvane
