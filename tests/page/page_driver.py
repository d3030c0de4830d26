"""The page as a user sees it, driven through Selenium with explicit waits only."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

WAIT_SECONDS = 20


def css_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


class Page:
    def __init__(self, browser, url, settling=True):
        self.browser = browser
        browser.get(url)
        if settling:
            self.settle()

    def until(self, condition, message):
        return WebDriverWait(self.browser, WAIT_SECONDS, poll_frequency=0.05).until(lambda _: condition(), message)

    def settle(self):
        """Waits until the page is loaded and no request is on its way."""
        self.until(lambda: self.browser.execute_script(
            'const d = document.documentElement.dataset; return d.ready === "true" && (d.pending ?? "0") === "0";'),
            'the page did not settle')

    def find(self, selector):
        return self.browser.find_element(By.CSS_SELECTOR, selector)

    def finds(self, selector):
        return self.browser.find_elements(By.CSS_SELECTOR, selector)

    def text(self, selector):
        """The element's text exactly as the page holds it (not as rendered, which folds spaces),
        read in one step, since the page may rebuild the element at any moment; None when absent."""
        return self.browser.execute_script(
            'return document.querySelector(arguments[0])?.textContent ?? null;', selector)

    def item(self, path):
        return self.find(f'#tree [role="treeitem"][data-path={css_string(path)}]')

    def has_item(self, path):
        return bool(self.finds(f'#tree [role="treeitem"][data-path={css_string(path)}]'))

    def click_item(self, path):
        self.item(path).find_element(By.CSS_SELECTOR, ':scope > .label').click()
        self.settle()

    def select_entry(self, path):
        """Opens the way down to path by clicking, then waits for its properties."""
        segments = []
        for segment in path.split('/'):
            segments.append(segment)
            prefix = '/'.join(segments)
            item = self.item(prefix)
            if prefix == path:
                self.click_item(prefix)
            elif item.get_attribute('aria-expanded') != 'true':
                self.click_item(prefix)
        self.until(lambda: self.text('#detail-path') == path, f'{path} is not shown')

    def field(self, property_name):
        return self.find(f'#properties tr[data-property={css_string(property_name)}] [name={css_string(property_name)}]')

    def set(self, property_name, value):
        field = self.field(property_name)
        field.clear()
        field.send_keys(value, Keys.ENTER)
        self.settle()

    def refusal(self, property_name):
        return self.text(f'#properties tr[data-property={css_string(property_name)}] .refusal')

    def status(self):
        return self.text('#status')
