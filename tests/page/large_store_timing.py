"""How the page copes with a large store: writes a store of COUNT hardware assets (100 000 by
default) with the tool of the build, serves it and times, in headless Chromium, the page's first
load, opening the collection, the 'show more' pages and a search. Run by hand (not a test):

    /usr/bin/python3 tests/page/large_store_timing.py build/tools/corvane/corvane [COUNT]
"""

import json
import pathlib
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import conftest


def seconds(action):
    began = time.perf_counter()
    action()
    return time.perf_counter() - began


def main():
    program = str(pathlib.Path(sys.argv[1]).resolve())
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        tool = conftest.Tool(folder, program)
        subprocess.run([program, 'init', '--data-dir', str(folder / 'data')], env=tool.environment, check=True,
                       capture_output=True)
        station = json.loads(tool.out('export'))
        station['hardwareAssets'] = [{'name': f'Asset {n:06}', 'kind': 'HardwareAsset', 'description': '',
                                      'ioResourceDescriptor': f'TCPIP0::10.{n // 65536}.{n // 256 % 256}.{n % 256}::INSTR',
                                      'dataComponents': []} for n in range(count)]
        (folder / 'station.json').write_text(json.dumps(station))
        print(f'import of {count} assets: {seconds(lambda: tool.run("import", str(folder / "station.json"), "--replace")):.2f} s')
        print(f'store file: {tool.store.stat().st_size / 1e6:.1f} MB')

        server = conftest.Server(tool)
        options = webdriver.ChromeOptions()
        options.binary_location = conftest.CHROMIUM
        for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', f'--user-data-dir={folder / "chromium"}'):
            options.add_argument(argument)
        browser = webdriver.Chrome(service=Service(conftest.CHROMEDRIVER), options=options)
        wait = WebDriverWait(browser, 600, poll_frequency=0.005)
        idle = ('const d = document.documentElement.dataset;'
                'return d.ready === "true" && (d.pending ?? "0") === "0";')
        try:
            def load():
                browser.get(server.url)
                wait.until(lambda b: b.execute_script(idle))
            print(f'first load, until the warnings of check are in: {seconds(load):.2f} s')
            print(f'load again: {seconds(load):.2f} s')

            def expand():
                browser.find_element(By.CSS_SELECTOR, '[data-path="HardwareAssets"] > .label').click()
                wait.until(lambda b: b.execute_script(idle) and b.find_elements(By.CSS_SELECTOR, '.more'))
            print(f'open HardwareAssets (200 shown): {seconds(expand):.2f} s')

            def more():
                browser.find_element(By.CSS_SELECTOR, '.more').click()
                wait.until(lambda b: b.execute_script(idle))
            pages = [seconds(more) for _ in range(10)]
            print(f'show more, 10 times: {min(pages):.3f} to {max(pages):.3f} s each')

            def search():
                field = browser.find_element(By.ID, 'search-input')
                field.clear()
                field.send_keys('Asset 09999')
                browser.find_element(By.CSS_SELECTOR, '#search-form button').click()
                wait.until(lambda b: b.execute_script(idle) and b.find_elements(By.CSS_SELECTOR, '#search-results li'))
            print(f'search "Asset 09999": {seconds(search):.2f} s')
            started = time.perf_counter()
            browser.execute_script('return 1;')
            print(f'the page answers a script at once afterwards: {time.perf_counter() - started:.3f} s')
        finally:
            browser.quit()
            server.stop()


if __name__ == '__main__':
    main()
