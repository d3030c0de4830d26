// The store as a tree that reads one level at a time, a page of entries at a time, so that a
// store of any size opens at once: nothing below a collapsed node is ever asked for.
// Keyboard use follows the tree pattern of WAI-ARIA: Up/Down move, Right opens or enters, Left
// closes or goes to the parent, Home/End, Enter or Space selects.

import { getJson } from './api.js';
import { element } from './dom.js';
import { pathPrefixes } from './store_path.js';

const PAGE = 200;

function label(item) {
  return item.querySelector(':scope > .label');
}

function group(item) {
  return item.querySelector(':scope > [role="group"]');
}

export class StoreTree {
  constructor(root, onSelect) {
    this.root = root;
    this.onSelect = onSelect;
    root.addEventListener('click', (event) => this.clicked(event));
    root.addEventListener('keydown', (event) => this.keyed(event));
  }

  async load() {
    this.root.replaceChildren();
    await this.fill(this.root, '', 0, 1);
    this.focusable(this.root.querySelector('[role="treeitem"]'));
  }

  // Reads the store again, keeping what was open (with as many pages of it as were shown), what
  // was selected and what had the focus, where they still exist. The new tree is built aside and
  // put in place whole, so the old one stays in view until then.
  async reload() {
    const open = [...this.root.querySelectorAll('[aria-expanded="true"]')].map((item) => ({
      path: item.dataset.path,
      shown: group(item).querySelectorAll(':scope > [role="treeitem"]:not(.more)').length,
    }));
    const selected = this.root.querySelector('[aria-selected="true"]')?.dataset.path;
    const focused = this.root.contains(document.activeElement) ? document.activeElement.dataset.path : undefined;
    const fresh = element('ul');
    await this.fill(fresh, '', 0, 1);
    for (const { path, shown } of open) {
      const item = this.find(path, fresh);
      if (!item) continue;
      await this.expand(item);
      for (let more = group(item).querySelector(':scope > .more'); more && Number(more.dataset.offset) < shown;
        more = group(item).querySelector(':scope > .more')) {
        await this.more(more, false);
      }
    }
    this.root.replaceChildren(...fresh.children);
    this.focusable(this.root.querySelector('[role="treeitem"]'));
    const item = selected && this.find(selected);
    if (item) this.mark(item);
    const focus = focused && this.find(focused);
    if (focus) this.focusable(focus).focus();
  }

  find(path, within = this.root) {
    return within.querySelector(`[role="treeitem"][data-path="${CSS.escape(path)}"]`);
  }

  // Opens the way down to path as far as the loaded pages reach and selects it there; an entry
  // beyond a page not yet shown is left for "show more" (the detail pane shows it anyway).
  async reveal(path) {
    let item = null;
    for (const prefix of pathPrefixes(path)) {
      if (item) await this.expand(item);
      item = this.find(prefix);
      if (!item) return false;
    }
    if (!item) return false;
    this.mark(item);
    item.scrollIntoView({ block: 'nearest' });
    return true;
  }

  async fill(list, path, offset, level) {
    const page = await getJson('/api/ls', { path, offset, limit: PAGE });
    for (const entry of page.items) list.append(this.node(entry, level));
    const shown = offset + page.items.length;
    if (shown < page.total) {
      const more = element('li', { role: 'treeitem', tabindex: '-1', class: 'more', 'aria-level': String(level) },
        `Show more (${shown} of ${page.total} shown)`);
      more.dataset.morePath = path;
      more.dataset.offset = String(shown);
      list.append(more);
    }
    return page.total;
  }

  node(entry, level) {
    const item = element('li', { role: 'treeitem', tabindex: '-1', 'aria-level': String(level), 'aria-selected': 'false' });
    item.dataset.path = entry.path;
    item.dataset.name = entry.name;
    if (entry.kind) item.dataset.kind = entry.kind;
    // Named by its own label, not by the entries below it.
    item.setAttribute('aria-label', entry.kind ? `${entry.name}, ${entry.kind}` : entry.name);
    const text = element('span', { class: 'label' });
    text.append(element('span', { class: 'name' }, entry.name));
    if (entry.kind) text.append(' ', element('span', { class: 'kind' }, entry.kind));
    item.append(text);
    if (entry.hasChildren) {
      item.setAttribute('aria-expanded', 'false');
      item.append(element('ul', { role: 'group' }));
    } else if (!entry.kind) {
      text.append(' ', element('span', { class: 'count' }, '(empty)'));
    }
    return item;
  }

  async expand(item) {
    if (item.getAttribute('aria-expanded') !== 'false') return;
    const children = group(item);
    if (!item.dataset.loaded) {
      item.setAttribute('aria-busy', 'true');
      try {
        const total = await this.fill(children, item.dataset.path, 0, Number(item.getAttribute('aria-level')) + 1);
        if (!item.dataset.kind) label(item).append(' ', element('span', { class: 'count' }, `(${total})`));
        item.dataset.loaded = 'true';
      } finally {
        item.removeAttribute('aria-busy');
      }
    }
    item.setAttribute('aria-expanded', 'true');
  }

  collapse(item) {
    if (item.getAttribute('aria-expanded') === 'true') item.setAttribute('aria-expanded', 'false');
  }

  async toggle(item) {
    if (item.getAttribute('aria-expanded') === 'true') this.collapse(item);
    else await this.expand(item);
  }

  async more(item, focusing = true) {
    const list = item.parentElement;
    const level = Number(item.getAttribute('aria-level'));
    const { morePath, offset } = item.dataset;
    const next = item.previousElementSibling;
    item.remove();
    await this.fill(list, morePath, Number(offset), level);
    const first = next ? next.nextElementSibling : list.firstElementChild;
    if (first && focusing) this.focusable(first).focus();
  }

  focusable(item) {
    if (!item) return item;
    for (const other of this.root.querySelectorAll('[role="treeitem"][tabindex="0"]')) other.setAttribute('tabindex', '-1');
    item.setAttribute('tabindex', '0');
    return item;
  }

  // Marks item as the selection without telling the page (it already shows it).
  mark(item) {
    for (const other of this.root.querySelectorAll('[aria-selected="true"]')) other.setAttribute('aria-selected', 'false');
    item.setAttribute('aria-selected', 'true');
    this.focusable(item);
  }

  select(item) {
    this.mark(item);
    this.onSelect({ path: item.dataset.path, name: item.dataset.name, kind: item.dataset.kind ?? null });
  }

  visible() {
    return [...this.root.querySelectorAll('[role="treeitem"]')].filter(
      (item) => !item.parentElement.closest('[aria-expanded="false"]'));
  }

  async activate(item) {
    if (item.classList.contains('more')) return this.more(item);
    this.select(item);
    return undefined;
  }

  clicked(event) {
    const item = event.target.closest('[role="treeitem"]');
    if (!item || !this.root.contains(item)) return;
    item.focus();
    if (item.classList.contains('more')) {
      this.more(item);
      return;
    }
    this.select(item);
    this.toggle(item);
  }

  keyed(event) {
    const item = event.target.closest('[role="treeitem"]');
    if (!item) return;
    const items = this.visible();
    const at = items.indexOf(item);
    const go = (target) => target && this.focusable(target).focus();
    const actions = {
      ArrowDown: () => go(items[at + 1]),
      ArrowUp: () => go(items[at - 1]),
      Home: () => go(items[0]),
      End: () => go(items[items.length - 1]),
      ArrowRight: () => {
        const state = item.getAttribute('aria-expanded');
        if (state === 'false') this.expand(item);
        else if (state === 'true') go(group(item).querySelector('[role="treeitem"]'));
      },
      ArrowLeft: () => {
        if (item.getAttribute('aria-expanded') === 'true') this.collapse(item);
        else go(item.parentElement.closest('[role="treeitem"]'));
      },
      Enter: () => this.activate(item),
      ' ': () => this.activate(item),
    };
    const action = actions[event.key];
    if (!action) return;
    event.preventDefault();
    action();
  }
}
