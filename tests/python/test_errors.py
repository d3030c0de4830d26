"""Each status the store returns raises its class with the store's exact texts."""

import pytest

import corvane


def _set(obj, name, value):
    setattr(obj, name, value)


# (what, call on the station, class, status, source, description)
FAILURES = [
    ("resolving an unknown name", lambda s: s.resolve("Nope"), corvane.NotFound, 0x80041203,
     "Corvane.ZelConfigStore.1",
     "Corvane.ZelConfigStore.1: GetSession failed.  The specified name or logical name Nope can not be resolved to "
     "a Session. "),
    ("an unknown name in a collection", lambda s: s.hardware_assets["Nope"], corvane.NotFound, 0x80041207,
     "Corvane.ZelHardwareAssetCollection.1",
     "Corvane.ZelHardwareAssetCollection.1: get_Item failed.  Nope does not exist in the collection. "),
    ("removing an unknown name", lambda s: s.sessions.remove("Nope"), corvane.NotFound, 0x80041207,
     "Corvane.ZelSessionCollection.1",
     "Corvane.ZelSessionCollection.1: Remove failed.  Nope does not exist in the collection. "),
    ("adding a taken name", lambda s: s.hardware_assets.add(corvane.HardwareAsset(name="Bench DMM")),
     corvane.AlreadyExists, 0x80041205, "Corvane.ZelHardwareAssetCollection.1",
     "Corvane.ZelHardwareAssetCollection.1: Add failed.  Bench DMM already exists in the collection or it has "
     "already been owned by another collection. "),
    ("removing what a session refers to", lambda s: s.hardware_assets.remove("Bench DMM"), corvane.ReferenceError,
     0x80041209, "Corvane.ZelHardwareAssetCollection.1",
     "Corvane.ZelHardwareAssetCollection.1: Remove failed.  The element can not be removed from the global "
     "collection when it is referenced in the local collections. "),
    ("referring to a session not in the store",
     lambda s: _set(s.logical_names["DMM1"], "session", corvane.Session(name="X")), corvane.ReferenceError,
     0x80041204, "Corvane.ZelLogicalName.1",
     "Corvane.ZelLogicalName.1: putref_Session failed.  The referenced ZelSession does not exist in the global "
     "collection or the object is not the same as in the global collection. "),
    ("a physical name without RCName",
     lambda s: s.software_modules[0].physical_names.add(corvane.PhysicalName(name="Q")), corvane.InvalidArgument,
     0x80047010, "Corvane.ZelPhysicalNameCollection.1",
     "Corvane.ZelPhysicalNameCollection.1: Add failed.  Invalid argument. The RCName property of a PhysicalName "
     "can not be empty. "),
    ("a word UsedInSession does not take", lambda s: _set(corvane.Integer(), "used_in_session", "Sometimes"),
     corvane.InvalidArgument, 0x80047010, "Corvane.ZelInteger.1",
     "Corvane.ZelInteger.1: put_UsedInSession failed.  Invalid argument. Legal values for UsedInSession are "
     "'None', 'Optional', or 'Required'. "),
    ("reading a file that is not there", lambda s: corvane.Store.open("/nonexistent/x.xml"), corvane.Error,
     0x80041200, "Corvane.ZelConfigStore.1",
     "Corvane.ZelConfigStore.1: Deserialize failed.  Can not open the deserialization file: /nonexistent/x.xml "),
    ("editing a file that is not there", lambda s: corvane.edit("/nonexistent/x.xml").__enter__(), corvane.Error,
     0x80041200, "Corvane.ZelConfigStore.1",
     "Corvane.ZelConfigStore.1: Deserialize failed.  Can not open the deserialization file: /nonexistent/x.xml "),
    ("saving a new store with no path", lambda s: corvane.Store().save(), corvane.Error, 0x80041202,
     "Corvane.ZelConfigStore.1",
     "Corvane.ZelConfigStore.1: Serialize failed.  Corvane.ZelConfigStore.1: Serialize failed.  No file name was "
     "given.  "),
]


@pytest.mark.parametrize("what,call,cls,status,source,description", FAILURES, ids=[f[0] for f in FAILURES])
def test_failures_raise_their_class_with_the_stores_texts(station, what, call, cls, status, source, description):
    with pytest.raises(corvane.Error) as raised:
        call(station)
    error = raised.value
    assert type(error) is cls
    assert error.hresult == status - (1 << 32)
    assert (error.source, error.description, str(error)) == (source, description, description)


def test_not_found_is_a_key_error_whose_text_is_the_description(station):
    with pytest.raises(KeyError) as raised:
        station.resolve("Nope")
    assert str(raised.value) == raised.value.description


def test_every_mapped_status_is_a_named_code():
    codes = {value: name for name, value in corvane.status_codes.items()}
    mapped = {codes[status]: cls.__name__ for status, cls in corvane._errors.MAPPING.items()}
    assert mapped == {
        "E_ZELCONFIG_SESSION_NOT_FOUND": "NotFound", "E_ZELCONFIG_NOT_EXIST": "NotFound",
        "E_ZELCONFIG_MASTER_NOT_FOUND": "NotFound", "E_ZELCONFIG_ALREADY_EXIST": "AlreadyExists",
        "E_ZELCONFIG_ALREADY_DESERIALIZED": "AlreadyExists", "E_ZELCONFIG_INVALID_ARGUMENT": "InvalidArgument",
        "E_ZELCONFIG_INVALID_DATA_COMPONENT": "InvalidArgument", "E_ZELCONFIG_INVALID_PROPERTY_ID": "InvalidArgument",
        "E_INVALIDARG": "InvalidArgument", "E_ZELCONFIG_NOT_IN_GLOBAL": "ReferenceError",
        "E_ZELCONFIG_LOCAL_REFERENCE_EXIST": "ReferenceError", "E_ZELCONFIG_REFERENCE_NOT_FOUND": "ReferenceError",
        "E_ZELCONFIG_REFERENCE_INVALID": "ReferenceError",
    }
