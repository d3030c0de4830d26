"""Writes corvane/__init__.pyi from the built module: the classes and their properties come from
the store's type library, the rest is the package's own surface."""

import sys

HEADER = '''# Written by python/write_stubs.py from the store's type library; do not edit.
import os
from typing import Any, ContextManager, Iterator, Optional, Tuple, TypeVar, Union

from corvane._errors import AlreadyExists as AlreadyExists, Error as Error, InvalidArgument as InvalidArgument
from corvane._errors import NotFound as NotFound, ReferenceError as ReferenceError

status_codes: dict[str, int]

_Path = Union[str, bytes, os.PathLike]
_Key = Union[str, int, Tuple[Any, ...]]
_E = TypeVar("_E", bound="Object")

class Object: ...

class Resolution:
    name: str
    via: str
    session: str
    kind: str
    hardware_asset: Optional[str]
    software_module: Optional[str]
    module_path: Optional[str]
    module_path32: Optional[str]
    module_path64: Optional[str]
    prog_id: Optional[str]
    prefix: Optional[str]
    resource: Optional[str]
    settings: dict[str, Any]
    virtual_names: dict[str, str]
    options: Optional[dict[str, Union[bool, str]]]

def edit(path: Optional[_Path] = ...) -> ContextManager[Store]: ...
'''

COLLECTION = '''    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[{e}]: ...
    def __getitem__(self, key: _Key) -> {e}: ...
    def __contains__(self, key: object) -> bool: ...
    def get(self, key: _Key, default: Any = ...) -> Any: ...
    def add(self, obj: _E) -> _E: ...
    def remove(self, key: Union[_Key, {e}]) -> None: ...
'''

STORE = '''    @staticmethod
    def open(path: Optional[_Path] = ...) -> Store: ...
    def save(self, path: Optional[_Path] = ...) -> None: ...
    def resolve(self, name: str) -> Resolution: ...
'''


def main(module_folder: str, out: str) -> None:
    sys.path.insert(0, module_folder)
    from corvane import _corvane

    described = _corvane.describe()
    known = {name for name, _, _, _ in described}

    def shown(kind, interface):
        if kind != "Object":
            return kind
        # IZelSession -> Session; an interface no class has as its own (IZelDataComponent) stays Object.
        name = interface[4:] if interface.startswith("IZel") else interface
        if name == "ConfigStore":
            name = "Store"
        return name if name in known else "Object"

    text = [HEADER]
    for name, is_collection, properties, element in described:
        text.append(f"\nclass {name}(Object):\n")
        if not is_collection:
            keywords = ", ".join(f"{p}: {shown(t, i)} = ..." for p, t, settable, _, i in properties if settable)
            text.append(f"    def __init__(self{', *, ' + keywords if keywords else ''}) -> None: ...\n")
        for prop, kind, settable, _, interface in properties:
            t = shown(kind, interface)
            if kind == "Object" and settable:
                t = f"Optional[{t}]"
            text.append(f"    {prop}: {t}\n" if settable else f"    @property\n    def {prop}(self) -> {t}: ...\n")
        if is_collection:
            text.append(COLLECTION.format(e=shown("Object", element)))
        if name == "Store":
            text.append(STORE)
    with open(out, "w", encoding="utf-8") as f:
        f.write("".join(text))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
