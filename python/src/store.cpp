/*
 * Opens and saves store files and turns Python path arguments into text. Both calls query the
 * typed store interface from a wrapper, settle the file name while they hold the GIL, and let it
 * go only for the file work itself.
 */
#include "python/src/store.h"

#include "python/src/errors.h"

#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>

namespace corvane_python {
namespace {

using cvplat::Bstr;

ComPtr<IZelConfigStore> StoreOf(const ComObject& store) {
  ComPtr<IZelConfigStore> typed;
  Check(store.identity()->QueryInterface(IID_IZelConfigStore, typed.put_void()));
  return typed;
}

// Where Store.open reads when given no path, as the command-line tool chooses: the process
// default location when it is set, otherwise the master location.
Bstr DefaultFile(IZelConfigStore* store) {
  Bstr file;
  Check(store->get_ProcessDefaultLocation(file.put()));
  if (file.empty()) Check(store->get_MasterLocation(file.put()));
  return file;
}

}  // namespace

std::string PathText(const py::handle& path) {
  // StoreEditHandle passes None on as this empty text, while OpenStore and SaveStore settle None
  // before they call.
  if (path.is_none()) return std::string();
  py::object text = py::module_::import("os").attr("fsdecode")(path);
  return text.cast<std::string>();
}

py::object OpenStore(const py::object& path) {
  const ClassInfo* cls = ClassOfInterface(IID_IZelConfigStore);
  // The wrapper takes its own references, so the temporary pointer from CreateObject may go at the
  // end of the statement.
  py::object wrapped = Wrap(CreateObject(*cls).get());
  ComPtr<IZelConfigStore> store = StoreOf(wrapped.cast<const ComObject&>());
  const Bstr file = path.is_none() ? DefaultFile(store.get()) : Bstr::FromUtf8(PathText(path));
  HRESULT hr = S_OK;
  {
    py::gil_scoped_release released;
    hr = store->Deserialize(file.get());
  }
  // Check may build a Python exception, so it has to wait until the GIL is held again.
  Check(hr);
  return wrapped;
}

void SaveStore(const ComObject& wrapped, const py::object& path) {
  ComPtr<IZelConfigStore> store = StoreOf(wrapped);
  Bstr file;
  // None saves to the location the store itself reports as its actual one.
  if (path.is_none()) Check(store->get_ActualLocation(file.put()));
  else file = Bstr::FromUtf8(PathText(path));
  HRESULT hr = S_OK;
  {
    py::gil_scoped_release released;
    hr = store->Serialize(file.get());
  }
  Check(hr);
}

}  // namespace corvane_python
