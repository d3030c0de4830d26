"""The store's failures as exceptions, and the status -> exception mapping."""

from __future__ import annotations


class Error(Exception):
    """A failure the store reported.

    ``hresult`` is the status as the store returns it (a signed 32-bit int, e.g. -2147215869 for
    0x80041203), ``source`` and ``description`` are the texts of the store's error record, and
    ``str(error)`` is the description.
    """

    def __init__(self, description: str, hresult: int = 0, source: str = "") -> None:
        super().__init__(description)
        self.description = description
        self.hresult = hresult
        self.source = source

    def __str__(self) -> str:
        return self.description

    def __repr__(self) -> str:
        return f"{type(self).__name__}({self.description!r}, hresult=0x{self.hresult & 0xFFFFFFFF:08X})"


class NotFound(Error, KeyError):
    """Nothing of that name: also a KeyError, so ``except KeyError`` catches it."""

    __str__ = Error.__str__


class AlreadyExists(Error):
    """The name (or key) is taken already."""


class InvalidArgument(Error):
    """The store refused a value it was given."""


class ReferenceError(Error):  # noqa: A001 - named for the store's reference codes
    """A reference the store cannot keep: to an object not in the store, or still in use."""


def _signed(code: int) -> int:
    return code - (1 << 32) if code & 0x80000000 else code


# Status -> exception. Every status not listed raises Error itself.
MAPPING: dict[int, type[Error]] = {
    _signed(code): cls
    for code, cls in (
        (0x80041203, NotFound),        # E_ZELCONFIG_SESSION_NOT_FOUND
        (0x80041207, NotFound),        # E_ZELCONFIG_NOT_EXIST
        (0x80041206, NotFound),        # E_ZELCONFIG_MASTER_NOT_FOUND
        (0x80041205, AlreadyExists),   # E_ZELCONFIG_ALREADY_EXIST
        (0x80041201, AlreadyExists),   # E_ZELCONFIG_ALREADY_DESERIALIZED
        (0x80047010, InvalidArgument), # E_ZELCONFIG_INVALID_ARGUMENT
        (0x80041208, InvalidArgument), # E_ZELCONFIG_INVALID_DATA_COMPONENT
        (0x80041221, InvalidArgument), # E_ZELCONFIG_INVALID_PROPERTY_ID
        (0x80070057, InvalidArgument), # E_INVALIDARG
        (0x80041204, ReferenceError),  # E_ZELCONFIG_NOT_IN_GLOBAL
        (0x80041209, ReferenceError),  # E_ZELCONFIG_LOCAL_REFERENCE_EXIST
        (0x80040001, ReferenceError),  # E_ZELCONFIG_REFERENCE_NOT_FOUND
        (0x80040002, ReferenceError),  # E_ZELCONFIG_REFERENCE_INVALID
    )
}


def from_status(hresult: int, source: str, description: str) -> Error:
    """The exception for a failed status with the store's texts."""
    return MAPPING.get(hresult, Error)(description, hresult, source)
