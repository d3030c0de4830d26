// corvane.edit's handle on the library's edit facility: the file's lock is taken, and the file
// read and written, with the GIL let go, so other Python threads run while an edit waits.
#include "python/src/errors.h"
#include "python/src/store.h"

#include <corvane/store_edit.h>

namespace corvane_python {
namespace {

class StoreEditHandle {
 public:
  explicit StoreEditHandle(const py::object& path) {
    const std::string file = PathText(path);
    HRESULT hr = S_OK;
    {
      py::gil_scoped_release released;
      hr = CorvaneEditOpen(file.c_str(), &edit_);
    }
    Check(hr);
  }
  ~StoreEditHandle() { Close(); }
  StoreEditHandle(const StoreEditHandle&) = delete;
  StoreEditHandle& operator=(const StoreEditHandle&) = delete;

  py::object Store() {
    ComPtr<IZelConfigStore> store;
    Check(CorvaneEditStore(Open(), store.put()));
    return Wrap(store.get());
  }
  std::string Path() { return CorvaneEditPath(Open()); }
  void Commit() {
    CorvaneStoreEdit* edit = Open();
    HRESULT hr = S_OK;
    {
      py::gil_scoped_release released;
      hr = CorvaneEditCommit(edit);
    }
    Check(hr);
  }
  void Close() {
    CorvaneEditClose(edit_);
    edit_ = nullptr;
  }

 private:
  CorvaneStoreEdit* Open() {
    if (!edit_) throw py::value_error("the edit is closed");
    return edit_;
  }
  CorvaneStoreEdit* edit_ = nullptr;
};

}  // namespace

void DefineStoreEdit(py::module_& module) {
  py::class_<StoreEditHandle>(module, "StoreEdit")
      .def(py::init<const py::object&>(), py::arg("path") = py::none())
      .def("store", &StoreEditHandle::Store)
      .def_property_readonly("path", &StoreEditHandle::Path)
      .def("commit", &StoreEditHandle::Commit)
      .def("close", &StoreEditHandle::Close);
}

}  // namespace corvane_python
