"""What store.resolve gives a driver loader."""

import pytest

import corvane

OPTIONS = {"cache": True, "interchange_check": False, "query_instr_status": False, "range_check": True,
           "record_coercions": False, "simulate": True, "driver_setup": "Model=34401A"}

# (name, via, session, kind, resource, prog_id, options)
ANSWERS = [
    ("DMM1", "logical name", "BenchDmmSession", "DriverSession", "GPIB0::22::INSTR", "ACME34401.ACME34401.1", OPTIONS),
    ("BenchDmmSession", "session name", "BenchDmmSession", "DriverSession", "GPIB0::22::INSTR",
     "ACME34401.ACME34401.1", OPTIONS),
    ("P1", "logical name", "Plain", "Session", "GPIB0::22::INSTR", None, None),
    ("Plain", "session name", "Plain", "Session", "GPIB0::22::INSTR", None, None),
]


@pytest.mark.parametrize("name,via,session,kind,resource,prog_id,options", ANSWERS)
def test_resolve_follows_logical_and_session_names(station, name, via, session, kind, resource, prog_id, options):
    r = station.resolve(name)
    assert (r.name, r.via, r.session, r.kind, r.resource, r.prog_id, r.options) == \
        (name, via, session, kind, resource, prog_id, options)


def test_resolve_gives_the_module_settings_and_virtual_names(station):
    r = station.resolve("DMM1")
    assert (r.module_path, r.module_path64, r.prefix, r.software_module, r.hardware_asset) == \
        ("/opt/acme/lib/libacme.so", "/opt/acme/lib/libacme.so", "acme34401", "ACME34401", "Bench DMM")
    assert r.settings == {"Initial": {"AutoZero": True, "Range": 10.0}, "Timeout": 2000}
    assert r.virtual_names == {"Input": "Front", "Scan": "Channel", "Scan1": "Channel101", "Scan2": "Channel102",
                               "Scan3": "Channel103"}


# (min, max, map_to, expanded names)
RANGES = [
    (1, 1, "Channel", {"Scan1": "Channel101"}),
    (3, 1, "Channel", {}),                            # inverted
    (1, 2, "Nowhere", {}),                            # no physical name of the module
    (0, 1, "Channel", {"Scan0": "Channel101", "Scan1": "Channel102"}),
]


@pytest.mark.parametrize("low,high,map_to,expanded", RANGES)
def test_ranges_expand_only_where_a_driver_could_be_given_them(station, low, high, map_to, expanded):
    scan = station.driver_sessions[0].virtual_names["Scan"]
    scan.map_to = map_to
    scan.virtual_ranges.remove("Bank")
    scan.virtual_ranges.add(corvane.VirtualRange(name="Bank", min=low, max=high, starting_physical_index=101))
    names = station.resolve("DMM1").virtual_names
    assert {k: v for k, v in names.items() if k not in ("Input", "Scan")} == expanded
    assert names["Scan"] == map_to


def test_resolve_of_an_unknown_name_raises_what_get_session_says(station):
    with pytest.raises(corvane.NotFound) as raised:
        station.resolve("DMM9")
    assert raised.value.description == ("Corvane.ZelConfigStore.1: GetSession failed.  The specified name or "
                                        "logical name DMM9 can not be resolved to a Session. ")


def test_a_resolution_holds_no_object_of_the_store(station):
    r = station.resolve("DMM1")
    station.logical_names.remove("DMM1")
    assert r.session == "BenchDmmSession" and r.settings["Timeout"] == 2000
