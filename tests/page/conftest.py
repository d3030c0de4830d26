"""A station written with the corvane tool of the build, `corvane serve` on it, and headless
Chromium on the page. ctest passes the tool's path (CORVANE_CLI) and where the run's screenshots
go (CORVANE_PAGE_ARTIFACTS)."""

import json
import os
import pathlib
import queue
import shutil
import subprocess
import threading

import pytest

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'
# Exit status ctest reports as a skipped test (SKIP_RETURN_CODE).
SKIPPED = 77


def pytest_configure(config):
    if os.environ.get('CORVANE_SANITIZED') == '1':
        pytest.exit('browser tests skipped: the sanitizer build runs no browser against its tool', SKIPPED)
    missing = [path for path in (CHROMIUM, CHROMEDRIVER) if not os.access(path, os.X_OK)]
    if missing:
        pytest.exit(f'browser tests skipped: {", ".join(missing)} missing (apt-get install chromium chromium-driver)',
                    SKIPPED)
    try:
        import selenium  # noqa: F401
    except ImportError:
        pytest.exit('browser tests skipped: python3-selenium missing', SKIPPED)


# The README's session, and a logical name that names no session, which check warns of.
STATION = [
    ['add', 'api', 'Dmm', 'MajorVersion=4', 'MinorVersion=1', 'Type=COM'],
    ['add', 'module', 'ACME34401', 'ProgID=ACME34401.ACME34401.1', 'ModulePath64=/opt/acme/lib/libacme34401.so',
     'ModulePath32=/opt/acme/lib32/libacme34401.so', 'Prefix=acme34401', 'SupportedInstrumentModels=34401A, 34410A'],
    ['add', 'api', 'Dmm', 'MajorVersion=4', 'MinorVersion=1', 'Type=COM', '--in', 'SoftwareModules/ACME34401'],
    ['add', 'integer', 'Timeout', 'Value=2000', 'Units=ms', 'UsedInSession=Required',
     '--in', 'SoftwareModules/ACME34401'],
    ['add', 'string', 'TriggerSource', 'Value=Immediate', 'UsedInSession=Optional', '--in', 'SoftwareModules/ACME34401'],
    ['add', 'structure', 'Configurable Initial Settings', '--in', 'SoftwareModules/ACME34401',
     '--member', '{"Kind": "Real", "Name": "Range", "Value": 10, "Units": "V", "UsedInSession": "Required"}',
     '--member', '{"Kind": "Boolean", "Name": "AutoZero", "Value": true, "UsedInSession": "Optional"}'],
    ['add', 'physical-name', 'Front', 'RCName=front', '--in', 'SoftwareModules/ACME34401'],
    ['add', 'physical-name', 'Channel', 'RCName=channel', '--in', 'SoftwareModules/ACME34401'],
    ['add', 'physical-range', 'Bank', 'Min=101', 'Max=108', '--in', 'SoftwareModules/ACME34401/PhysicalNames/Channel'],
    ['add', 'asset', 'Bench DMM', 'IOResourceDescriptor=GPIB0::22::INSTR'],
    ['add', 'driver-session', 'BenchDmmSession', 'Simulate=true', 'DriverSetup=Model=34401A'],
    ['bind', 'BenchDmmSession', '--module', 'ACME34401', '--asset', 'Bench DMM'],
    ['add', 'virtual-name', 'Input', 'MapTo=Front', '--in', 'DriverSessions/BenchDmmSession'],
    ['add', 'virtual-name', 'Scan', 'MapTo=Channel', '--in', 'DriverSessions/BenchDmmSession'],
    ['add', 'virtual-range', 'Bank', 'Min=1', 'Max=8', 'StartingPhysicalIndex=101',
     '--in', 'DriverSessions/BenchDmmSession/VirtualNames/Scan'],
    ['add', 'logical-name', 'DMM1', 'Session=BenchDmmSession'],
    ['add', 'logical-name', 'Spare'],
]


class Tool:
    """The corvane tool of the build on one store file, with a registry of its own."""

    def __init__(self, folder, program=None):
        self.program = program or os.environ.get('CORVANE_CLI')
        if not self.program:
            pytest.fail('CORVANE_CLI names no corvane tool (ctest sets it)')
        self.environment = dict(os.environ, CORVANE_REGISTRY=str(folder / 'registry.txt'))
        self.environment.pop('CORVANEDEFAULT', None)
        self.store = folder / 'data' / 'ZelConfigurationStore.xml'

    def run(self, *args, expect=0):
        result = subprocess.run([self.program, '--store', str(self.store), '--no-color', *args],
                                env=self.environment, capture_output=True, text=True, timeout=60)
        assert result.returncode == expect, f'corvane {" ".join(args)}: {result.returncode}\n{result.stderr}'
        return result

    def out(self, *args):
        return self.run(*args).stdout

    def json(self, *args):
        return json.loads(self.out(*args, '--json'))


@pytest.fixture
def tool(tmp_path):
    made = Tool(tmp_path)
    subprocess.run([made.program, 'init', '--data-dir', str(tmp_path / 'data')], env=made.environment,
                   check=True, capture_output=True, timeout=60)
    for step in STATION:
        made.run(*step)
    return made


class Server:
    """`corvane serve` on the tool's store, as a child process, at the URL it prints."""

    def __init__(self, tool, *options):
        # What the server says on stderr goes to a file, where it can never fill a pipe and stall it.
        self.errors = tool.store.parent.parent / f'serve-{id(self)}.err'
        with open(self.errors, 'w') as errors:
            self.process = subprocess.Popen([tool.program, 'serve', '--store', str(tool.store), '--port', '0', *options],
                                            env=tool.environment, stdout=subprocess.PIPE, stderr=errors, text=True)
        lines = queue.Queue()
        threading.Thread(target=lambda: lines.put(self.process.stdout.readline()), daemon=True).start()
        try:
            self.url = lines.get(timeout=30).strip()
        except queue.Empty:
            self.stop()
            pytest.fail(f'corvane serve printed no URL, stderr: {self.errors.read_text()}')
        if not self.url.startswith('http://127.0.0.1:'):
            self.stop()
            pytest.fail(f'corvane serve printed {self.url!r}, stderr: {self.errors.read_text()}')

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


@pytest.fixture
def serve(tool):
    servers = []

    def start(*options):
        servers.append(Server(tool, *options))
        return servers[-1]

    yield start
    for server in servers:
        server.stop()


@pytest.fixture(scope='session')
def chromium(tmp_path_factory):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--window-size=1400,1000', f'--user-data-dir={tmp_path_factory.mktemp("chromium")}'):
        options.add_argument(argument)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    yield driver
    driver.quit()


def artifacts():
    folder = pathlib.Path(os.environ.get('CORVANE_PAGE_ARTIFACTS', '.'))
    folder.mkdir(parents=True, exist_ok=True)
    return folder


@pytest.fixture
def browser(chromium, request):
    """The browser, its console checked after each test and the page saved as a screenshot."""
    chromium.get_log('browser')
    yield chromium
    chromium.save_screenshot(str(artifacts() / f'{request.node.name}.png'))
    if request.node.name == 'test_tree_resolve_and_warnings':
        shutil.copyfile(artifacts() / f'{request.node.name}.png', artifacts() / 'page.png')
    errors = [entry['message'] for entry in chromium.get_log('browser') if entry['level'] == 'SEVERE']
    chromium.get('about:blank')
    # Refused requests are part of some tests; the browser logs each as a failed resource.
    unexpected = [message for message in errors if 'the server responded with a status of 4' not in message]
    assert not unexpected, 'the page logged errors:\n' + '\n'.join(unexpected)
