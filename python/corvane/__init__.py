"""Corvane's configuration store from Python.

    import corvane
    store = corvane.Store.open()              # the process default store file, else the master
    dmm = store.resolve("DMM1")               # what a driver loader gets
    print(dmm.resource, dmm.module_path, dmm.settings)

    with corvane.edit() as store:             # locked, read, and saved atomically on success
        store.hardware_assets.add(corvane.HardwareAsset(name="Dmm", io_resource_descriptor="GPIB0::22::INSTR"))

Classes: ``Store``, the entries ``HardwareAsset``, ``SoftwareModule``, ``PublishedAPI``,
``Session``, ``DriverSession``, ``LogicalName``, ``PhysicalName``, ``PhysicalRange``,
``VirtualName``, ``VirtualRange`` and the data components ``Boolean``, ``Integer``, ``Real``,
``String``, ``APIReference``, ``Structure``. Their attributes are the store's properties in
snake_case (``IOResourceDescriptor`` -> ``io_resource_descriptor``), read from the store's type
library; constructors take any of them as keywords. Collections (``store.sessions``,
``asset.data_components``, ...) support ``len``, iteration in the store's order, ``c[name]``
(a published API also by ``"Dmm.4.1.COM"`` or ``("Dmm", 4, 1, "COM")``; an int is a 0-based
position, negative from the end), ``name in c``, ``c.get``, ``c.add(obj)`` and
``c.remove(name_or_obj)``. One Python object stands for one object of the store while it lives,
so ``store.logical_names["DMM1"].session is store.sessions["S"]``.

Errors: every failure raises ``corvane.Error`` or a subclass, with ``.hresult`` (the signed 32-bit
status as the store returns it), ``.source`` and ``.description`` (the store's texts; also
``str(e)``). The status decides the class:

    NotFound (also a KeyError)  E_ZELCONFIG_SESSION_NOT_FOUND, E_ZELCONFIG_NOT_EXIST,
                                E_ZELCONFIG_MASTER_NOT_FOUND
    AlreadyExists               E_ZELCONFIG_ALREADY_EXIST, E_ZELCONFIG_ALREADY_DESERIALIZED
    InvalidArgument             E_ZELCONFIG_INVALID_ARGUMENT, E_ZELCONFIG_INVALID_DATA_COMPONENT,
                                E_ZELCONFIG_INVALID_PROPERTY_ID, E_INVALIDARG
    ReferenceError              E_ZELCONFIG_NOT_IN_GLOBAL, E_ZELCONFIG_LOCAL_REFERENCE_EXIST,
                                E_ZELCONFIG_REFERENCE_NOT_FOUND, E_ZELCONFIG_REFERENCE_INVALID
    Error                       any other status

``status_codes`` maps the codes' names to their values. A value of the wrong Python type raises
TypeError and an int past 32 bits ValueError before the store is asked; an int position past the
end raises IndexError.

Store files are read and written with the GIL released. A store and everything reached from it is
used by one thread at a time, as the library requires.
"""

from __future__ import annotations

import contextlib
import os
from typing import Iterator, Optional, Union

from corvane._errors import AlreadyExists, Error, InvalidArgument, NotFound, ReferenceError
from corvane import _corvane
from corvane._corvane import Object, Resolution, status_codes

__all__ = [
    "Error", "NotFound", "AlreadyExists", "InvalidArgument", "ReferenceError",
    "Object", "Resolution", "Store", "edit", "status_codes",
]

# Every class of the store's type library, under its own name (the store as Store).
for _name in dir(_corvane):
    _value = getattr(_corvane, _name)
    if isinstance(_value, type) and issubclass(_value, Object) and _value is not Object:
        _value.__module__ = __name__
        globals()[_name] = _value
        __all__.append(_name)
del _name, _value

Store = _corvane.Store


@contextlib.contextmanager
def edit(path: Optional[Union[str, os.PathLike]] = None) -> Iterator["Store"]:
    """Edit a store file: lock it, read it and yield the store; save it atomically on a normal
    exit. On an exception nothing is written and the exception propagates. ``path`` None is the
    process default store file, else the master store."""
    handle = _corvane.StoreEdit(path)
    try:
        yield handle.store()
        handle.commit()
    finally:
        handle.close()
