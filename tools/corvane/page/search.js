// Names at any depth that contain the text typed, as the server finds them in the store's order.
// Answers can arrive out of order while the user types; only the latest one is shown.

import { getJson } from './api.js';
import { element, pathLink } from './dom.js';

const LIMIT = 50;

export class NameSearch {
  constructor(form, input, results, select) {
    this.input = input;
    this.results = results;
    this.select = select;
    this.asked = 0;
    this.timer = null;
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      this.search();
    });
    input.addEventListener('input', () => {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => this.search(), 250);
    });
    results.addEventListener('click', (event) => {
      const link = event.target.closest('.path-link');
      if (link) this.select(link.dataset.path);
    });
  }

  // After the store changed, the names shown are looked up again.
  async reload() {
    if (this.input.value !== '') await this.search();
  }

  async search() {
    clearTimeout(this.timer);
    const text = this.input.value;
    const asked = ++this.asked;
    if (text === '') {
      this.results.replaceChildren();
      return;
    }
    const found = await getJson('/api/search', { q: text, limit: LIMIT });
    if (asked !== this.asked) return;
    const items = found.items.map((item) => element('li', {}, pathLink(item.path, item.name), ' ',
      element('span', { class: 'kind' }, item.kind ?? ''), ' ', element('span', { class: 'path' }, item.path)));
    if (items.length === 0) items.push(element('li', { class: 'hint' }, 'No name contains this text.'));
    if (found.more) items.push(element('li', { class: 'hint' }, `The first ${LIMIT} are shown; type more to narrow them.`));
    this.results.replaceChildren(...items);
  }
}
