/*
 * Turns Python's container operations into calls on a COM collection, using the dispatch ids and
 * key types its class description holds. A Python key becomes a Key, whose flattened variants go
 * to the collection's item or remove member. Lookup with a default and membership by key both rest
 * on CollectionItem and treat only a not-found error as absence. Iteration, and membership of an
 * object, go through an Iterator that draws elements from the COM enumerator in batches.
 */
#include "python/src/collections.h"

#include "python/src/errors.h"
#include "python/src/variant_value.h"

#include <charconv>
#include <vector>

namespace corvane_python {
namespace {

const CollectionMembers& Members(const ComObject& collection) { return collection.cls().members; }

// The arguments of Item and Remove for a key: the index, then for a published API its versions
// and type. A composite key "Name.Major.Minor.Type" splits from the right.
class Key {
 public:
  // Takes an int, a tuple or a str, and leaves one argument for the index plus one for each extra
  // key part.
  Key(const ComObject& collection, const py::handle& key) : types_(Members(collection).extraKeyTypes) {
    const auto& extra = types_;
    // Tested before int, because Python's bool is a subclass of int and True would otherwise pass
    // as position 1.
    if (py::isinstance<py::bool_>(key)) throw py::type_error("a collection is indexed by a name or an int, not a bool");
    if (py::isinstance<py::int_>(key)) {
      const long long count = static_cast<long long>(CollectionLength(collection));
      long long position = key.cast<long long>();
      if (position < 0) position += count;
      if (position < 0 || position >= count) throw py::index_error("collection index out of range");
      // The store counts from one: with three elements, -1 becomes 2 above and is sent as 3.
      Push(py::int_(position + 1));
      for (size_t i = 0; i < extra.size(); ++i) PushDefault(i);
      return;
    }
    if (py::isinstance<py::tuple>(key)) {
      const auto parts = key.cast<py::tuple>();
      // A tuple must give every part: with three extra parts it has four. Where names alone are
      // the key, no tuple is accepted.
      if (extra.empty() || parts.size() != extra.size() + 1)
        throw py::type_error("a tuple key has " + std::to_string(extra.size() + 1) + " parts here, not " +
                             std::to_string(parts.size()));
      arguments_.push_back(std::make_unique<Variant>());
      ToVariant(parts[0], ValueType::Text, "a key's name", &arguments_.back()->v);
      for (size_t i = 0; i < extra.size(); ++i) PushPart(i, parts[i + 1]);
      return;
    }
    if (!py::isinstance<py::str>(key)) throw py::type_error("a collection is indexed by a name or an int");
    if (!extra.empty()) {
      // A text that does not split has pushed nothing, so it can still be taken whole as a name
      // below.
      if (SplitComposite(key.cast<std::string>())) return;
    }
    Push(key);
    for (size_t i = 0; i < extra.size(); ++i) PushDefault(i);
  }

  UINT size() const { return static_cast<UINT>(arguments_.size()); }
  // Invoke wants the arguments side by side.
  std::vector<VARIANT> Flat() const {
    // Plain copies of the structs: they share strings with arguments_, so the Key must outlive the
    // call and the copies must not be cleared.
    std::vector<VARIANT> flat;
    for (const auto& argument : arguments_) flat.push_back(argument->v);
    return flat;
  }

 private:
  void Push(const py::handle& index) {
    arguments_.push_back(std::make_unique<Variant>());
    IndexVariant(index, &arguments_.back()->v);
  }
  // A part not given: zero or empty text, which no stored key part matches unless it is so.
  void PushDefault(size_t i) {
    arguments_.push_back(std::make_unique<Variant>());
    if (types_[i] == ValueType::Integer) {
      arguments_.back()->v.vt = VT_I4;
      arguments_.back()->v.lVal = 0;
    } else {
      IndexVariant(py::str(""), &arguments_.back()->v);
    }
  }
  void PushPart(size_t i, const py::handle& part) {
    arguments_.push_back(std::make_unique<Variant>());
    ToVariant(part, types_[i], "a key part", &arguments_.back()->v);
  }
  // With two integer parts and a text part, "a.b.1.0.X" gives X, 0 and 1 in turn and leaves "a.b"
  // as the name. Arguments are pushed only once every part has converted.
  bool SplitComposite(const std::string& text) {
    // The parts after the name, split from the right: a name may hold dots, the others not.
    std::vector<std::string> parts;
    size_t end = text.size();
    while (parts.size() < types_.size()) {
      // Searching from end - 1 skips the dot already used. At end 0 a leading dot would be found
      // again, so the test below gives up there.
      const size_t dot = text.rfind('.', end == 0 ? 0 : end - 1);
      if (dot == std::string::npos || end == 0) return false;
      parts.insert(parts.begin(), text.substr(dot + 1, end - dot - 1));
      end = dot;
    }
    std::vector<py::object> values;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (types_[i] != ValueType::Integer) {
        values.push_back(py::str(parts[i]));
        continue;
      }
      LONG number = 0;
      const char* first = parts[i].data();
      const char* last = first + parts[i].size();
      auto [stop, error] = std::from_chars(first, last, number);
      // The whole part must be a number in range: an empty part, "1x" or one too large for a LONG
      // makes the text a plain name instead.
      if (first == last || error != std::errc() || stop != last) return false;
      values.push_back(py::int_(number));
    }
    Push(py::str(text.substr(0, end)));
    for (size_t i = 0; i < values.size(); ++i) PushPart(i, values[i]);
    return true;
  }

  const std::vector<ValueType>& types_;
  std::vector<std::unique_ptr<Variant>> arguments_;
};

// Matches Python exceptions, subclasses included; a py::index_error thrown by Key is still a C++
// exception and has its own handler in CollectionGet.
bool IsNotFound(py::error_already_set& error) {
  return error.matches(py::module_::import("corvane._errors").attr("NotFound")) || error.matches(PyExc_IndexError);
}

// A key of the collection for an element: its name, and its other key parts.
py::tuple KeyOf(const ComObject& collection, const ComObject& element) {
  const auto& extra = Members(collection).extraKeyParts;
  py::tuple key(extra.size() + 1);
  key[0] = element.GetNamed("Name");
  for (size_t i = 0; i < extra.size(); ++i) key[i + 1] = element.GetNamed(extra[i]);
  return key;
}

// Slots from next_ up to fetched_ hold elements not yet handed out, which this object must clear;
// both start at 0, so the unfilled batch is never touched.
class Iterator {
 public:
  explicit Iterator(ComPtr<IEnumVARIANT> source) : source_(std::move(source)) {}
  ~Iterator() { Clear(); }
  Iterator(const Iterator&) = delete;
  Iterator& operator=(const Iterator&) = delete;

  py::object Next() {
    if (next_ == fetched_) Fill();
    if (next_ == fetched_) throw py::stop_iteration();
    VARIANT& value = batch_[next_++];
    py::object element = FromVariant(value);
    VariantClear(&value);
    return element;
  }

 private:
  // For 600 elements the enumerator is called three times, for 256, 256 and 88; the short batch
  // ends it.
  static constexpr ULONG kBatch = 256;

  void Fill() {
    Clear();
    next_ = fetched_ = 0;
    if (!source_) return;
    for (VARIANT& value : batch_) VariantInit(&value);
    const HRESULT hr = source_->Next(kBatch, batch_, &fetched_);
    Check(hr);
    // Once the source is dropped, a further Fill leaves the batch empty, so Next keeps raising
    // StopIteration without asking the enumerator again.
    if (hr == S_FALSE || fetched_ < kBatch) source_.reset();
  }
  void Clear() {
    for (ULONG i = next_; i < fetched_; ++i) VariantClear(&batch_[i]);
    next_ = fetched_;
  }

  ComPtr<IEnumVARIANT> source_;
  VARIANT batch_[kBatch];
  ULONG fetched_ = 0, next_ = 0;
};

}  // namespace

size_t CollectionLength(const ComObject& collection) {
  return Invoke(collection.dispatch(), Members(collection).count, DISPATCH_PROPERTYGET, nullptr, 0).cast<size_t>();
}

py::object CollectionItem(const ComObject& collection, const py::handle& key) {
  Key arguments(collection, key);
  std::vector<VARIANT> flat = arguments.Flat();
  return Invoke(collection.dispatch(), Members(collection).item, DISPATCH_PROPERTYGET, flat.data(), arguments.size());
}

py::object CollectionGet(const ComObject& collection, const py::handle& key, const py::object& otherwise) {
  try {
    return CollectionItem(collection, key);
  } catch (py::error_already_set& error) {
    if (!IsNotFound(error)) throw;
    return otherwise;
  } catch (py::index_error&) {
    return otherwise;
  }
}

// An object is sought by identity, element by element, so an equal name is not enough. A tuple
// with the wrong number of parts raises TypeError rather than answering False.
bool CollectionContains(const ComObject& collection, const py::handle& key) {
  if (py::isinstance<ComObject>(key)) {
    const ComObject& wanted = key.cast<const ComObject&>();
    py::object iterator = CollectionIterate(collection);
    for (py::handle element : iterator)
      if (element.cast<const ComObject&>().identity() == wanted.identity()) return true;
    return false;
  }
  // Membership asks after names and keys, as a mapping's does; a position is no member.
  if (!py::isinstance<py::str>(key) && !py::isinstance<py::tuple>(key)) return false;
  return !CollectionGet(collection, key, py::none()).is_none();
}

py::object CollectionAdd(const ComObject& collection, const py::object& element) {
  Variant argument;
  ToVariant(element, ValueType::Object, "add", &argument.v);
  // None arrives as a null object pointer and is stopped before the store sees it.
  if (argument.v.pdispVal == nullptr) throw py::type_error("add takes an object of the store, not None");
  Invoke(collection.dispatch(), Members(collection).add, DISPATCH_METHOD, &argument.v, 1);
  return element;
}

void CollectionRemove(const ComObject& collection, const py::handle& key) {
  py::object byKey = py::reinterpret_borrow<py::object>(key);
  if (py::isinstance<ComObject>(key)) {
    py::tuple parts = KeyOf(collection, key.cast<const ComObject&>());
    // Key refuses tuples where there are no extra parts, so a lone name goes bare. The element
    // removed is the one with this key; identity is not compared.
    byKey = parts.size() == 1 ? py::object(parts[0]) : py::object(parts);
  }
  Key arguments(collection, byKey);
  std::vector<VARIANT> flat = arguments.Flat();
  Invoke(collection.dispatch(), Members(collection).remove, DISPATCH_METHOD, flat.data(), arguments.size());
}

py::object CollectionIterate(const ComObject& collection) {
  // The enumerator is no object of the store: ask for it directly.
  Variant result;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXCEPINFO info{};
  HRESULT hr = collection.dispatch()->Invoke(Members(collection).newEnum, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                                             &result.v, &info, nullptr);
  // The exception details are filled in only for DISP_E_EXCEPTION.
  if (FAILED(hr)) RaiseStatus(hr, hr == DISP_E_EXCEPTION ? &info : nullptr);
  ComPtr<IEnumVARIANT> enumerator;
  if (result.v.vt == VT_UNKNOWN || result.v.vt == VT_DISPATCH) {
    IUnknown* unknown = result.v.vt == VT_UNKNOWN ? result.v.punkVal : result.v.pdispVal;
    // With a null pointer or another variant type the enumerator stays empty, and the Iterator
    // then yields nothing.
    if (unknown) Check(unknown->QueryInterface(IID_IEnumVARIANT, enumerator.put_void()));
  }
  return py::cast(new Iterator(std::move(enumerator)), py::return_value_policy::take_ownership);
}

// Must run before the first iteration, since py::cast cannot wrap an Iterator whose class is
// unregistered.
void DefineCollectionIterator(py::module_& module) {
  py::class_<Iterator>(module, "CollectionIterator")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &Iterator::Next);
}

}  // namespace corvane_python
