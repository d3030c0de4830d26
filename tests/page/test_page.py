"""The configuration page in headless Chromium against `corvane serve` on a station the tool
wrote: what it shows is what the command line prints, and its edits reach the store file through
the same rules."""

import json

from selenium.webdriver.common.keys import Keys

from page_driver import Page

TIMEOUT = 'SoftwareModules/ACME34401/DataComponents/Timeout'
CHANNEL = 'SoftwareModules/ACME34401/PhysicalNames/Channel'
STALE = 'The store file changed since the page read it; the current store is shown.'
CHANGED_ON_DISK = 'The store file changed on disk; the page shows it as it is now.'


def test_tree_resolve_and_warnings(tool, serve, browser):
    page = Page(browser, serve().url)
    top = [item.get_attribute('data-path') for item in page.finds('#tree > [role="treeitem"]')]
    assert top == ['PublishedAPIs', 'SoftwareModules', 'HardwareAssets', 'Sessions', 'DriverSessions', 'LogicalNames']

    # By keyboard from PublishedAPIs, which a click opened: Left closes it, Down goes to
    # SoftwareModules, Right opens it, Right enters it, Right opens the module, Enter selects it.
    page.item('PublishedAPIs').click()
    page.settle()
    page.item('PublishedAPIs').send_keys(Keys.ARROW_LEFT, Keys.ARROW_DOWN, Keys.ARROW_RIGHT)
    page.settle()
    assert page.item('SoftwareModules').get_attribute('aria-expanded') == 'true'
    browser.switch_to.active_element.send_keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT)
    page.settle()
    module = page.item('SoftwareModules/ACME34401')
    assert module.get_attribute('aria-expanded') == 'true'
    children = [item.get_attribute('data-path') for item in page.finds(
        '#tree [data-path="SoftwareModules/ACME34401"] > [role="group"] > [role="treeitem"]')]
    assert children == [f'SoftwareModules/ACME34401/{name}' for name in ('PublishedAPIs', 'DataComponents', 'PhysicalNames')]
    browser.switch_to.active_element.send_keys(Keys.ENTER)
    page.until(lambda: page.text('#detail-path') == 'SoftwareModules/ACME34401', 'Enter selected nothing')
    assert module.get_attribute('aria-selected') == 'true'
    # Left closes the module, Left again goes up to its collection, Up to the one before.
    browser.switch_to.active_element.send_keys(Keys.ARROW_LEFT, Keys.ARROW_LEFT, Keys.ARROW_UP)
    assert module.get_attribute('aria-expanded') == 'false'
    assert browser.switch_to.active_element.get_attribute('data-path') == 'PublishedAPIs'

    # Every property with its default; a range two levels further down opens by clicks.
    page.select_entry(f'{CHANNEL}/PhysicalRanges/Bank')
    assert page.field('Min').get_attribute('value') == '101'
    assert page.text('#properties tr[data-property="Max"] .default') == '0'

    page.find('#resolve-input').send_keys('DMM1', Keys.ENTER)
    page.settle()
    assert page.text('#resolve-output') == tool.out('resolve', 'DMM1')

    warnings = page.finds('#warnings .warning')
    expected = tool.json('check')
    assert [w.get_attribute('textContent') for w in warnings] == [
        f'{w["path"]} line {w["line"]}: {w["message"]}' for w in expected]
    assert [w['kind'] for w in expected] == ['logicalNameWithoutSession']
    page.find('#warnings .path-link').click()
    page.until(lambda: page.text('#detail-path') == 'LogicalNames/Spare', 'the warning selected nothing')
    page.until(lambda: page.item('LogicalNames/Spare').get_attribute('aria-selected') == 'true',
               'the warning did not select its entry in the tree')


def test_edits_reach_the_store_file_and_refusals_show_beside_the_field(tool, serve, browser):
    page = Page(browser, serve().url)
    page.select_entry(TIMEOUT)
    page.set('Value', '3000')
    assert page.status() == f'set Value of {TIMEOUT} to "3000"\n'
    assert tool.json('show', TIMEOUT)['value'] == 3000
    assert page.field('Value').get_attribute('value') == '3000'

    before = tool.store.read_bytes()
    # Each refused on the page with the words the command line prints last for the same edit.
    refusals = [
        # The store's own description, with the object that refused (the tool exits 1).
        (CHANNEL, 'Name', 'a b', 1, 'Corvane.ZelPhysicalName.1: put_Name failed.  Invalid argument. '
                                    'The new value for PhysicalName.Name contains invalid characters.'),
        # The tool's, for a text that is no value of the property at all (a usage error, 2).
        (TIMEOUT, 'Value', 'abc', 2, '"abc" is not a whole number from -2147483648 to 2147483647 (Value)'),
    ]
    for path, property_name, value, status, description in refusals:
        page.select_entry(path)
        page.set(property_name, value)
        assert page.refusal(property_name).rstrip() == description
        assert tool.run('set', path, property_name, value, expect=status).stderr.splitlines()[-1].rstrip() \
            .endswith(description)
    assert tool.store.read_bytes() == before


def test_add_bind_and_remove(tool, serve, browser):
    page = Page(browser, serve().url)
    page.click_item('HardwareAssets')
    page.find('#add-name').send_keys('Scope')
    page.find('#add-property-IOResourceDescriptor').send_keys('TCPIP0::10.0.0.7::INSTR')
    page.find('#add-form button[type="submit"]').click()
    page.settle()
    assert page.status() == 'added HardwareAsset Scope in HardwareAssets\n'
    assert tool.json('show', 'HardwareAssets/Scope')['ioResourceDescriptor'] == 'TCPIP0::10.0.0.7::INSTR'
    assert page.text('#detail-path') == 'HardwareAssets/Scope'
    assert page.item('HardwareAssets/Scope').get_attribute('aria-selected') == 'true'

    # A new name (of a published API, also its versions and type) moves the entry to another path;
    # the page follows it there.
    for path, property_name, value, moved in [
        ('HardwareAssets/Scope', 'Name', 'Scope/2', 'HardwareAssets/Scope\\/2'),
        ('PublishedAPIs/Dmm.4.1.COM', 'MajorVersion', '5', 'PublishedAPIs/Dmm.5.1.COM'),
    ]:
        page.select_entry(path)
        page.set(property_name, value)
        assert page.text('#detail-path') == moved
        assert page.item(moved).get_attribute('aria-selected') == 'true'
    assert tool.out('ls', 'HardwareAssets') == 'Bench DMM\nScope/2\n'
    assert tool.out('ls', 'PublishedAPIs') == 'Dmm.5.1.COM\n'

    page.select_entry('DriverSessions/BenchDmmSession')
    assert page.find('#bind-asset').get_attribute('value') == 'Bench DMM'
    page.find('#bind-asset').clear()
    page.find('#bind-asset').send_keys('Scope/2')
    page.find('#bind-form button[type="submit"]').click()
    page.settle()
    assert page.status() == 'bound BenchDmmSession to the software module ACME34401\n' \
                            'bound BenchDmmSession to the hardware asset Scope/2\n'
    assert tool.json('show', 'DriverSessions/BenchDmmSession')['hardwareAsset'] == 'Scope/2'

    page.select_entry('LogicalNames/Spare')
    page.find('#remove').click()
    page.find('#remove-confirm').click()
    page.settle()
    assert page.status() == 'removed LogicalNames/Spare\n'
    assert tool.out('ls', 'LogicalNames') == 'DMM1\n'
    assert not page.has_item('LogicalNames/Spare')
    assert page.text('#detail-path') == 'LogicalNames'


def test_a_change_from_the_command_line_and_a_stale_edit(tool, serve, browser):
    server = serve('--token')
    assert '/#token=' in server.url
    # Without the URL's fragment the page has no token to send, and says why it shows nothing.
    page = Page(browser, server.url.split('#')[0], settling=False)
    page.until(lambda: page.status() == 'The page cannot start: this server needs its token: Authorization: Bearer TOKEN',
               'the page did not say it lacks the token')
    browser.get('about:blank')  # else adding the fragment would not load the page again
    page = Page(browser, server.url)
    page.select_entry(TIMEOUT)

    tool.run('set', TIMEOUT, 'Units', 's')
    page.find('#reload').click()
    page.settle()
    assert page.field('Units').get_attribute('value') == 's'

    # The page still shows Value 2000; the command line changes it, then the page edits it.
    tool.run('set', TIMEOUT, 'Value', '5000')
    page.set('Value', '7000')
    assert page.status() == STALE
    assert page.field('Value').get_attribute('value') == '5000'
    assert tool.json('show', TIMEOUT)['value'] == 5000

    # From the view now shown, the edit goes through.
    page.set('Value', '7000')
    assert tool.json('show', TIMEOUT)['value'] == 7000

    # Any answer read at another state of the file brings the whole view up to date.
    tool.run('set', TIMEOUT, 'Units', 'us')
    page.find('#search-input').send_keys('Spare', Keys.ENTER)
    page.settle()
    assert page.status() == CHANGED_ON_DISK
    assert page.field('Units').get_attribute('value') == 'us'


def test_a_large_collection_opens_a_page_at_a_time(tool, serve, browser, tmp_path):
    station = json.loads(tool.out('export'))
    station['hardwareAssets'] += [{'name': f'Rack {number:03}', 'kind': 'HardwareAsset', 'description': '',
                                   'ioResourceDescriptor': f'GPIB0::{number}::INSTR', 'dataComponents': []}
                                  for number in range(450)]
    (tmp_path / 'station.json').write_text(json.dumps(station))
    tool.run('import', str(tmp_path / 'station.json'), '--replace')

    page = Page(browser, serve().url)
    page.click_item('HardwareAssets')
    assets = '#tree [data-path="HardwareAssets"] > [role="group"] > [role="treeitem"]'
    for shown, more in [(200, 'Show more (200 of 451 shown)'), (400, 'Show more (400 of 451 shown)'), (451, None)]:
        items = page.finds(f'{assets}:not(.more)')
        assert len(items) == shown
        assert [item.get_attribute('textContent') for item in page.finds(f'{assets}.more')] == ([more] if more else [])
        if more:
            # By mouse, then by keyboard; either way the first new entry takes the focus.
            button = page.find(f'{assets}.more')
            button.click() if shown == 200 else button.send_keys(Keys.ENTER)
            page.settle()
            assert browser.switch_to.active_element.get_attribute('data-path') == \
                f'HardwareAssets/Rack {shown - 1:03}'
    assert page.item('HardwareAssets/Rack 449').get_attribute('aria-level') == '2'

    page.find('#search-input').send_keys('rack 44', Keys.ENTER)
    page.settle()
    found = [link.get_attribute('data-path') for link in page.finds('#search-results .path-link')]
    assert found == [f'HardwareAssets/Rack {number}' for number in range(440, 450)]
    page.find('#search-results .path-link').click()
    page.until(lambda: page.text('#detail-path') == 'HardwareAssets/Rack 440', 'the search result selected nothing')
    assert page.field('IOResourceDescriptor').get_attribute('value') == 'GPIB0::440::INSTR'

    # Reading the store again keeps the pages shown and the selection among them.
    page.find('#reload').click()
    page.settle()
    assert len(page.finds(f'{assets}:not(.more)')) == 451
    assert page.item('HardwareAssets/Rack 440').get_attribute('aria-selected') == 'true'
