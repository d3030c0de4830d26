"""corvane.pyvisa.open_resource end to end, against a simulated instrument on a local socket."""

import socket
import threading

import pytest

import corvane
import corvane.pyvisa

pyvisa = pytest.importorskip("pyvisa")

IDENTITY = "ACME,34401A,0,1.0"


class SimulatedInstrument:
    """Answers *IDN? on 127.0.0.1 at a port of the system's choosing, one line per query."""

    def __init__(self):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            with connection:
                pending = b""
                while True:
                    data = connection.recv(1024)
                    if not data:
                        break
                    pending += data
                    while b"\n" in pending:
                        line, pending = pending.split(b"\n", 1)
                        if line.strip() == b"*IDN?":
                            connection.sendall(IDENTITY.encode() + b"\n")

    def close(self):
        self.server.close()


@pytest.fixture
def instrument():
    simulated = SimulatedInstrument()
    yield simulated
    simulated.close()


def test_open_resource_resolves_the_name_and_opens_its_descriptor(instrument, station, tmp_path, monkeypatch):
    station.hardware_assets["Bench DMM"].io_resource_descriptor = f"TCPIP0::127.0.0.1::{instrument.port}::SOCKET"
    path = tmp_path / "station.xml"
    station.save(path)
    monkeypatch.setenv("CORVANEDEFAULT", str(path))
    rm = pyvisa.ResourceManager("@py")
    try:
        dmm = corvane.pyvisa.open_resource(rm, "DMM1", read_termination="\n", write_termination="\n", timeout=5000)
        try:
            assert dmm.query("*IDN?") == IDENTITY
            assert dmm.corvane.session == "BenchDmmSession"
            assert dmm.corvane.resource == f"TCPIP0::127.0.0.1::{instrument.port}::SOCKET"
        finally:
            dmm.close()
    finally:
        rm.close()


def test_an_unknown_name_raises_before_anything_is_opened(station):
    class NoManager:
        def open_resource(self, *args, **kwargs):
            raise AssertionError("nothing should be opened")

    with pytest.raises(corvane.NotFound):
        corvane.pyvisa.open_resource(NoManager(), "DMM9", store=station)


def test_a_session_without_an_instrument_descriptor_raises(station):
    station.sessions.add(corvane.Session(name="Bare"))
    with pytest.raises(corvane.NotFound) as raised:
        corvane.pyvisa.open_resource(None, "Bare", store=station)
    assert (raised.value.description, raised.value.hresult) == ('"Bare" leads to no I/O resource descriptor', 0)
