#include "entries/logical_name_collection.h"

#include "entries/session_collection.h"

namespace corvane {

// The session is looked up by name only: whether the store holds that very object is not asked.
HRESULT ZelLogicalNameCollection::CheckAdd(ZelLogicalName* impl, IZelLogicalName*,
                                           const SortedKey&) {
  const ZelStoreCollections* store = OwnStore();
  const ZelSessionBase* session = impl->ReferencedSession();
  if (!store || !session) return S_OK;
  const std::u16string_view name = session->NameValue().view();
  if (store->sessions && store->sessions->FindElement(name)) return S_OK;
  return Report(E_ZELCONFIG_NOT_IN_GLOBAL, u"Add", u"The referenced ZelSession " + std::u16string(name));
}

}  // namespace corvane
