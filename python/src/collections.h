// The store's collections as Python containers: len, iteration in the store's order, lookup by
// name (a published API also by its composite key or a tuple), by 0-based position (negative from
// the end), membership, get, add and remove. Every refusal is the store's.
#pragma once

#include "python/src/com_object.h"

namespace corvane_python {

size_t CollectionLength(const ComObject& collection);
py::object CollectionItem(const ComObject& collection, const py::handle& key);
py::object CollectionGet(const ComObject& collection, const py::handle& key, const py::object& otherwise);
bool CollectionContains(const ComObject& collection, const py::handle& key);
py::object CollectionAdd(const ComObject& collection, const py::object& element);
void CollectionRemove(const ComObject& collection, const py::handle& key);
py::object CollectionIterate(const ComObject& collection);

// Registers the iterator type collections hand out.
void DefineCollectionIterator(py::module_& module);

}  // namespace corvane_python
