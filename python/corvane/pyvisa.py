"""Opening instruments by their Corvane names with PyVISA.

    import pyvisa, corvane.pyvisa
    rm = pyvisa.ResourceManager()
    dmm = corvane.pyvisa.open_resource(rm, "DMM1")
    print(dmm.query("*IDN?"), dmm.corvane.settings)
"""

from __future__ import annotations

from typing import Any, Optional

import corvane


def open_resource(resource_manager: Any, name: str, store: Optional["corvane.Store"] = None, **kwargs: Any) -> Any:
    """Resolve ``name`` (a logical or session name) and open its I/O resource descriptor with
    ``resource_manager.open_resource(descriptor, **kwargs)``. The resolution is attached to the
    returned resource as ``.corvane``. ``store`` defaults to ``corvane.Store.open()``. A name the
    store cannot resolve raises the store's corvane.NotFound; one that leads to a session without an
    I/O resource descriptor raises corvane.NotFound with hresult 0 (no status of the store)."""
    if store is None:
        store = corvane.Store.open()
    resolution = store.resolve(name)
    if not resolution.resource:
        raise corvane.NotFound(f'"{name}" leads to no I/O resource descriptor', 0, "corvane.pyvisa")
    resource = resource_manager.open_resource(resolution.resource, **kwargs)
    resource.corvane = resolution
    return resource
