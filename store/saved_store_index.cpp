#include "store/saved_store_index.h"

#include <platform/com_ptr.h>
#include <platform/errorinfo.h>
#include <platform/file_io.h>
#include <platform/variant.h>

#include "store/resolve_index.h"

namespace corvane {

void IndexSavedStore(IZelConfigStore* store, const std::string& file, const SavedFile& saved) noexcept {
  cvplat::ComPtr<IErrorInfo> kept;
  GetErrorInfo(0, kept.put());
  try {
    using namespace resolve_index;
    const std::string indexPath = IndexPathFor(file);
    bool written = false;
    {
      cvplat::BuiltFile built(indexPath);
      Source source;
      source.identity = IdentityFrom(saved.status);
      source.digest = saved.digest;
      // The file's clock is read before the file is looked at by name: a change from here on is
      // stamped no earlier, and the index is then found racy or stale. The name must still lead
      // to the very file written, unchanged since the rename; a file put in its place since then
      // gets no index made from another store's answers.
      FileIdentity now;
      if (saved.known && built.ok()) {
        source.checked = Nanoseconds(built.madeAt());
        if (StatIdentity(file, &now) && now.SameAs(source.identity))
          written = WriteIndex(store, source, cvplat::CollationIdentity(), built);
      }
    }
    if (!written) cvplat::io::Remove(indexPath.c_str());
  } catch (...) {
    // Out of memory on the way: the save stands, the index is only a cache.
  }
  SetErrorInfo(0, kept.get());
}

}  // namespace corvane
