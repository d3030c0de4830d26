// The warnings of `corvane check`, each with a link that selects the entry it names.

import { getJson } from './api.js';
import { element, pathLink } from './dom.js';

export class WarningList {
  constructor(list, summary, select) {
    this.list = list;
    this.summary = summary;
    list.addEventListener('click', (event) => {
      const link = event.target.closest('.path-link');
      if (link) select(link.dataset.path);
    });
  }

  async load() {
    const warnings = await getJson('/api/check');
    this.summary.textContent = warnings.length === 0
      ? 'check finds nothing suspicious.'
      : `check warns of ${warnings.length} ${warnings.length === 1 ? 'thing' : 'things'}:`;
    this.list.replaceChildren(...warnings.map((warning) => {
      const item = element('li', { class: 'warning' });
      item.dataset.kind = warning.kind;
      item.append(warning.path ? pathLink(warning.path) : element('span', { class: 'path' }, 'the store'),
        ' ', element('span', { class: 'line' }, `line ${warning.line}`), ': ',
        element('span', { class: 'message' }, warning.message));
      return item;
    }));
  }
}
