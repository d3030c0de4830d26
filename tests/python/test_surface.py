"""The classes, their snake_case properties and typed values, and the collections' protocol."""

import re

import pytest

import corvane


def words_joined(store_name):
    """A store name made of plain capitalised words, as Python names it (MajorVersion -> major_version)."""
    return "_".join(word.lower() for word in re.findall("[A-Z][a-z]+", store_name))


# Every class of the store with its properties, as the store's names turn into Python's.
PROPERTIES = {
    "Store": ["name", "description", "vendor", "revision", words_joined("SpecificationMajorVersion"),
              words_joined("SpecificationMinorVersion"), "hardware_assets", "driver_sessions", "logical_names",
              "sessions", "published_apis", "software_modules", "master_location", "process_default_location",
              "actual_location"],
    "HardwareAsset": ["name", "description", "io_resource_descriptor", "data_components"],
    "SoftwareModule": ["name", "description", "prog_id", "module_path", "prefix", "supported_instrument_models",
                       "data_components", "published_apis", "physical_names", "assembly_qualified_class_name",
                       "module_path32", "module_path64"],
    "PublishedAPI": ["name", "major_version", "minor_version", "type"],
    "Session": ["name", "description", "data_components", "hardware_asset", "virtual_names", "software_module",
                "software_module_name"],
    "DriverSession": ["name", "description", "data_components", "hardware_asset", "virtual_names",
                      "software_module", "software_module_name", "driver_setup", "cache", "interchange_check",
                      "query_instr_status", "range_check", "record_coercions", "simulate"],
    "LogicalName": ["name", "description", "session"],
    "PhysicalName": ["name", "physical_names", "rc_name", "physical_ranges"],
    "PhysicalRange": ["max", "min", "name"],
    "VirtualName": ["name", "map_to", "virtual_ranges"],
    "VirtualRange": ["min", "max", "name", "starting_physical_index"],
    "Boolean": ["name", "description", "used_in_session", "type", "read_only", "help_context_id",
                "help_file_path", "software_module_key", "value"],
    "Integer": ["name", "description", "used_in_session", "type", "read_only", "help_context_id",
                "help_file_path", "software_module_key", "units", "value"],
    "Real": ["name", "description", "used_in_session", "type", "read_only", "help_context_id",
             "help_file_path", "software_module_key", "units", "value"],
    "String": ["name", "description", "used_in_session", "type", "read_only", "help_context_id",
               "help_file_path", "software_module_key", "value"],
    "APIReference": ["name", "description", "used_in_session", "type", "read_only", "help_context_id",
                     "help_file_path", "software_module_key", "value", "published_api"],
    "Structure": ["name", "description", "used_in_session", "type", "read_only", "help_context_id",
                  "help_file_path", "software_module_key", "data_components"],
}


def test_every_class_has_the_properties_of_its_interfaces_in_snake_case():
    described = {name: sorted(p[0] for p in props) for name, coll, props, _ in corvane._corvane.describe() if not coll}
    assert described == {name: sorted(props) for name, props in PROPERTIES.items()}
    for name in PROPERTIES:
        assert issubclass(getattr(corvane, name), corvane.Object)


# (class, property, value set, value read back)
VALUES = [
    ("HardwareAsset", "io_resource_descriptor", "TCPIP0::10.0.0.5::INSTR", "TCPIP0::10.0.0.5::INSTR"),
    ("HardwareAsset", "description", "bench meter – €", "bench meter – €"),
    ("SoftwareModule", "module_path64", "/opt/x/lib.so", "/opt/x/lib.so"),
    ("SoftwareModule", "prog_id", "X.Y.1", "X.Y.1"),
    ("PublishedAPI", "major_version", -7, -7),
    ("PhysicalName", "rc_name", "ch", "ch"),
    ("VirtualRange", "starting_physical_index", 2147483647, 2147483647),
    ("DriverSession", "simulate", True, True),
    ("DriverSession", "cache", False, False),
    ("Integer", "value", -2147483648, -2147483648),
    ("Integer", "help_context_id", 12, 12),
    ("Real", "value", 2.5, 2.5),
    ("Real", "value", 3, 3.0),
    ("Boolean", "value", True, True),
    ("String", "value", "Immediate", "Immediate"),
    ("String", "used_in_session", "Required", "Required"),
    ("Integer", "used_in_session", "Optional", "Optional"),
]


@pytest.mark.parametrize("cls,prop,value,expected", VALUES)
def test_properties_take_and_give_python_types(cls, prop, value, expected):
    obj = getattr(corvane, cls)()
    setattr(obj, prop, value)
    got = getattr(obj, prop)
    assert got == expected and type(got) is type(expected)
    assert getattr(getattr(corvane, cls)(**{prop: value}), prop) == expected


# (class, property, value, exception)
WRONG = [
    ("HardwareAsset", "name", 5, TypeError),
    ("PublishedAPI", "major_version", "4", TypeError),
    ("PublishedAPI", "major_version", True, TypeError),
    ("PublishedAPI", "major_version", 2**31, ValueError),
    ("DriverSession", "simulate", 1, TypeError),
    ("Real", "value", "1.0", TypeError),
    ("LogicalName", "session", "S", TypeError),
    ("Integer", "type", "Real", AttributeError),
    ("HardwareAsset", "no_such_property", 1, AttributeError),
]


@pytest.mark.parametrize("cls,prop,value,error", WRONG)
def test_a_value_of_the_wrong_type_raises_before_the_store_is_asked(cls, prop, value, error):
    with pytest.raises(error):
        setattr(getattr(corvane, cls)(), prop, value)


def test_a_constructor_refuses_an_unknown_keyword():
    with pytest.raises(TypeError, match="HardwareAsset\\(\\) has no settable property colour"):
        corvane.HardwareAsset(colour="red")


def test_defaults_are_the_stores():
    session = corvane.DriverSession()
    assert (session.cache, session.range_check, session.simulate, session.driver_setup) == (True, True, False, "")
    assert corvane.Integer().type == "Integer"
    assert corvane.String().used_in_session == "None"


def test_collections_look_up_by_name_position_and_key(station):
    assets = station.hardware_assets
    second = assets.add(corvane.HardwareAsset(name="Scope"))
    first = assets["Bench DMM"]
    assert len(assets) == 2
    assert list(assets) == [first, second]
    assert [assets[0], assets[1], assets[-1], assets[-2]] == [first, second, second, first]
    assert "Scope" in assets and "Nope" not in assets and 0 not in assets
    assert second in assets and corvane.HardwareAsset(name="Scope") not in assets
    assert assets.get("Nope") is None and assets.get("Nope", 7) == 7 and assets.get("Scope") is second
    for position in (2, -3):
        with pytest.raises(IndexError):
            assets[position]
    with pytest.raises(TypeError):
        assets[1.5]


def test_published_apis_answer_to_their_composite_key_and_a_tuple(station):
    apis = station.published_apis
    dmm = apis[0]
    other = apis.add(corvane.PublishedAPI(name="Dmm", major_version=5, minor_version=0, type="COM"))
    assert apis["Dmm.4.1.COM"] is dmm and apis[("Dmm", 4, 1, "COM")] is dmm
    assert apis["Dmm.5.0.COM"] is other
    assert "Dmm.4.1.COM" in apis and "Dmm.4.2.COM" not in apis
    for wrong in [("Dmm", 4), (0, 4, 1, "COM"), ("Dmm", "4", 1, "COM")]:
        with pytest.raises(TypeError):
            apis[wrong]
    apis.remove(("Dmm", 5, 0, "COM"))
    assert list(apis) == [dmm]


def test_remove_by_name_and_by_object(station):
    session = station.driver_sessions["BenchDmmSession"]
    names = session.virtual_names
    scan = names["Scan"]
    names.remove(scan)
    names.remove("Input")
    assert len(names) == 0
    components = session.data_components
    components.remove("Timeout")
    assert [c.name for c in components] == ["Initial"]
    assert scan.name == "Scan"  # still usable after leaving the store


def test_data_components_come_back_as_their_own_class(station):
    components = station.driver_sessions[0].data_components
    assert [(type(c).__name__, c.name) for c in components] == [("Structure", "Initial"), ("Integer", "Timeout")]
    members = components["Initial"].data_components
    assert {type(m).__name__: m.value for m in members} == {"Real": 10.0, "Boolean": True}


def test_references_keep_identity(station):
    session = station.driver_sessions["BenchDmmSession"]
    assert station.logical_names["DMM1"].session is session
    assert session.hardware_asset is station.hardware_assets["Bench DMM"]
    assert session.software_module is station.software_modules["ACME34401"]
    assert station.hardware_assets is station.hardware_assets
    ref = corvane.APIReference(name="Api")
    ref.published_api = station.published_apis[0]
    assert ref.published_api is station.published_apis["Dmm.4.1.COM"]
    station.logical_names["P1"].session = session
    assert station.logical_names["P1"].session is session


def test_objects_outlive_the_store():
    store = corvane.Store()
    asset = store.hardware_assets.add(corvane.HardwareAsset(name="A", io_resource_descriptor="X"))
    components = asset.data_components
    del store
    import gc
    gc.collect()
    assert (asset.name, asset.io_resource_descriptor, len(components)) == ("A", "X", 0)
    components.add(corvane.Integer(name="I", value=1))
    assert asset.data_components["I"].value == 1


def test_repr_names_the_object(station):
    assert repr(station.hardware_assets["Bench DMM"]) == "<corvane.HardwareAsset 'Bench DMM'>"
    assert repr(station.hardware_assets) == "<corvane.HardwareAssetCollection of 1>"


def test_a_collection_keeps_its_store_alive(station_file):
    import gc
    assets = corvane.Store.open(station_file).hardware_assets
    session = corvane.Store.open(station_file).driver_sessions["BenchDmmSession"]
    gc.collect()
    assert [a.name for a in assets] == ["Bench DMM"]
    assert (session.hardware_asset.name, len(session.virtual_names)) == ("Bench DMM", 2)
