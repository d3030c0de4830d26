// A client built against an installed tree with pkg-config's flags and nothing else: it creates
// the store by its ProgID, as any client does, and prints the library's revision.
#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <cstdio>

int main() {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(u"Corvane.ZelConfigStore", &clsid))) return 1;
  cvplat::ComPtr<IZelConfigStore> store;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore, store.put_void()))) return 2;
  cvplat::Bstr revision;
  if (FAILED(store->get_Revision(revision.put()))) return 3;
  std::printf("%s\n", revision.utf8().c_str());
  return 0;
}
