"""Store files: round trips through save and open, the default file, and the edit facility."""

import os
import threading

import pytest

import corvane
from conftest import MASTER, read_bytes


def outline(store):
    """What a store holds, as plain data, for comparing two stores."""
    def components(c):
        return [(type(d).__name__, d.name, d.used_in_session,
                 components(d.data_components) if isinstance(d, corvane.Structure) else d.value) for d in c]
    session = store.driver_sessions["BenchDmmSession"]
    return {
        "apis": [(a.name, a.major_version, a.minor_version, a.type) for a in store.published_apis],
        "modules": [(m.name, m.prog_id, m.module_path64, m.prefix, [p.name for p in m.physical_names],
                     [a.name for a in m.published_apis]) for m in store.software_modules],
        "assets": [(a.name, a.io_resource_descriptor) for a in store.hardware_assets],
        "session": (session.simulate, session.driver_setup, session.hardware_asset.name,
                    session.software_module.name, components(session.data_components),
                    [(v.name, v.map_to, [(r.name, r.min, r.max, r.starting_physical_index) for r in v.virtual_ranges])
                     for v in session.virtual_names]),
        "logical": [(n.name, n.session.name) for n in store.logical_names],
    }


def test_a_saved_store_reads_back_the_same(station, tmp_path):
    path = tmp_path / "a.xml"
    station.save(path)
    again = corvane.Store.open(path)
    assert outline(again) == outline(station)
    assert again.actual_location == str(path)
    assert again.logical_names["DMM1"].session is again.driver_sessions["BenchDmmSession"]


def test_save_without_a_path_writes_where_the_store_was_read(station_file):
    store = corvane.Store.open(str(station_file))
    store.hardware_assets["Bench DMM"].io_resource_descriptor = "GPIB0::9::INSTR"
    store.save()
    assert corvane.Store.open(station_file).hardware_assets[0].io_resource_descriptor == "GPIB0::9::INSTR"


def test_open_without_a_path_reads_the_process_default_else_the_master(station_file, monkeypatch):
    assert corvane.Store.open().actual_location == MASTER
    monkeypatch.setenv("CORVANEDEFAULT", str(station_file))
    assert corvane.Store.open().actual_location == str(station_file)


def test_an_edit_saves_on_a_normal_exit(station_file):
    with corvane.edit(station_file) as store:
        store.hardware_assets.add(corvane.HardwareAsset(name="Scope", io_resource_descriptor="USB0::1::INSTR"))
    assert corvane.Store.open(station_file).hardware_assets["Scope"].io_resource_descriptor == "USB0::1::INSTR"


def test_an_edit_that_raises_writes_nothing(station_file):
    before = read_bytes(station_file)
    with pytest.raises(RuntimeError, match="changed my mind"):
        with corvane.edit(station_file) as store:
            store.hardware_assets.remove(store.hardware_assets.add(corvane.HardwareAsset(name="Scope")))
            store.hardware_assets["Bench DMM"].description = "edited"
            raise RuntimeError("changed my mind")
    assert read_bytes(station_file) == before
    # The lock went with the edit: the next one opens at once.
    with corvane.edit(station_file):
        pass


def test_an_edit_refused_by_the_store_writes_nothing(station_file):
    before = read_bytes(station_file)
    with pytest.raises(corvane.AlreadyExists):
        with corvane.edit(station_file) as store:
            store.hardware_assets.add(corvane.HardwareAsset(name="Bench DMM"))
    assert read_bytes(station_file) == before


def test_an_edit_without_a_path_works_on_the_master():
    with corvane.edit() as store:
        store.hardware_assets.add(corvane.HardwareAsset(name="OnMaster"))
    try:
        assert "OnMaster" in corvane.Store.open(MASTER).hardware_assets
    finally:
        with corvane.edit() as store:
            store.hardware_assets.remove("OnMaster")


def test_edits_from_threads_take_turns(station_file):
    # Each edit waits for the lock with the GIL let go, so every thread's change survives.
    def add(i):
        with corvane.edit(station_file) as store:
            store.hardware_assets.add(corvane.HardwareAsset(name=f"T{i}"))
    threads = [threading.Thread(target=add, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=60)
    assert not any(t.is_alive() for t in threads), "an edit waited for the lock holding the GIL"
    names = {a.name for a in corvane.Store.open(station_file).hardware_assets}
    assert names == {"Bench DMM", "T0", "T1", "T2", "T3"}


def test_paths_may_be_path_objects_and_bytes(station, tmp_path):
    station.save(os.fsencode(tmp_path / "b.xml"))
    assert corvane.Store.open(tmp_path / "b.xml").hardware_assets[0].name == "Bench DMM"
