"""A scratch registry and data folder for every test process, made before the library loads, so
that nothing touches the machine's store; and a few stores to work on."""

import atexit
import os
import shutil
import subprocess
import tempfile

import pytest

_SCRATCH = tempfile.mkdtemp(prefix="corvane-python-tests-")
atexit.register(shutil.rmtree, _SCRATCH, True)
os.environ["CORVANE_REGISTRY"] = os.path.join(_SCRATCH, "registry.txt")
os.environ.pop("CORVANEDEFAULT", None)
DATA_DIR = os.path.join(_SCRATCH, "data")
CLI = os.environ.get("CORVANE_CLI", "corvane")
# The tool carries its own sanitizer runtime where the interpreter had one preloaded.
_TOOL_ENV = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
subprocess.run([CLI, "init", "--data-dir", DATA_DIR], check=True, capture_output=True, env=_TOOL_ENV)

import corvane  # noqa: E402  (after the registry is chosen)

MASTER = os.path.join(DATA_DIR, "ZelConfigurationStore.xml")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def build_station(store):
    """A small station: an API, a module with settings and physical names, an asset, a driver
    session bound to both, a plain session, and logical names for each."""
    api = store.published_apis.add(corvane.PublishedAPI(name="Dmm", major_version=4, minor_version=1, type="COM"))
    module = store.software_modules.add(corvane.SoftwareModule(
        name="ACME34401", prog_id="ACME34401.ACME34401.1", module_path64="/opt/acme/lib/libacme.so",
        prefix="acme34401"))
    module.published_apis.add(api)
    channel = module.physical_names.add(corvane.PhysicalName(name="Channel", rc_name="channel"))
    channel.physical_ranges.add(corvane.PhysicalRange(name="Bank", min=101, max=108))
    module.physical_names.add(corvane.PhysicalName(name="Front", rc_name="front"))
    asset = store.hardware_assets.add(corvane.HardwareAsset(name="Bench DMM", io_resource_descriptor="GPIB0::22::INSTR"))
    session = store.driver_sessions.add(corvane.DriverSession(
        name="BenchDmmSession", simulate=True, driver_setup="Model=34401A", hardware_asset=asset,
        software_module=module))
    session.data_components.add(corvane.Integer(name="Timeout", value=2000, units="ms", used_in_session="Required"))
    structure = corvane.Structure(name="Initial")
    structure.data_components.add(corvane.Real(name="Range", value=10.0, units="V"))
    structure.data_components.add(corvane.Boolean(name="AutoZero", value=True))
    session.data_components.add(structure)
    scan = session.virtual_names.add(corvane.VirtualName(name="Scan", map_to="Channel"))
    scan.virtual_ranges.add(corvane.VirtualRange(name="Bank", min=1, max=3, starting_physical_index=101))
    session.virtual_names.add(corvane.VirtualName(name="Input", map_to="Front"))
    store.logical_names.add(corvane.LogicalName(name="DMM1", session=session))
    plain = store.sessions.add(corvane.Session(name="Plain", hardware_asset=asset))
    store.logical_names.add(corvane.LogicalName(name="P1", session=plain))
    return store


@pytest.fixture
def station():
    return build_station(corvane.Store())


@pytest.fixture
def station_file(tmp_path):
    path = tmp_path / "station.xml"
    build_station(corvane.Store()).save(path)
    return path
