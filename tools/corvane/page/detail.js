// The selected entry with every property and its default, each settable one editable in place;
// a selected collection with a form that adds an entry to it. A refusal of the store is shown
// beside the field it concerns, in the store's own words.

import { ApiError, edit, getJson } from './api.js';
import { element } from './dom.js';
import { BOOLEAN_TYPE, defaultText, sameValue, shownKey, valueText } from './kinds.js';
import { escapeSegment, lastSegment, parentPath } from './store_path.js';

const SESSION_TYPES = new Set(['Session', 'DriverSession']);
const NAMES_OFFERED = 1000;

// The path of an entry after a set: its name, and for a published API also its versions and
// type, make its segment.
function renamedPath(path, shown, propertyName, value) {
  const key = propertyName.toLowerCase();
  if (shown.kind === 'PublishedAPI' && ['name', 'majorversion', 'minorversion', 'type'].includes(key)) {
    const part = (name, shownValue) => (key === name ? (name.endsWith('version') ? String(Number(value)) : value) : shownValue);
    const segment = [part('name', shown.name), part('majorversion', shown.majorVersion),
      part('minorversion', shown.minorVersion), part('type', shown.type)].join('.');
    return `${parentPath(path)}/${escapeSegment(segment)}`;
  }
  return key === 'name' ? `${parentPath(path)}/${escapeSegment(value)}` : path;
}

// The segment of an entry just added: its name, for a published API with its versions and type.
function addedSegment(request) {
  if (request.kind !== 'api') return request.name;
  const given = (name, fallback) => request.properties[name] ?? fallback;
  return [request.name, Number(given('MajorVersion', 0)), Number(given('MinorVersion', 0)), given('Type', '')].join('.');
}

function fieldId(prefix, name) {
  return `${prefix}-${name.replace(/[^A-Za-z0-9_-]/g, '_')}`;
}

// A field for one property: a choice where the tool takes only some words, else text.
function propertyField(property, id, current) {
  if (property.type === BOOLEAN_TYPE || property.words.length > 0) {
    const words = property.type === BOOLEAN_TYPE ? ['true', 'false'] : property.words;
    const select = element('select', { id, name: property.name });
    if (current === undefined) select.append(element('option', { value: '' }, ''));
    for (const word of words) {
      select.append(element('option', { value: word, selected: current !== undefined && sameValue(property, word, current) }, word));
    }
    return select;
  }
  return element('input', { id, name: property.name, type: 'text', value: valueText(current), autocomplete: 'off', spellcheck: 'false' });
}

function refusalSpot(id) {
  return element('span', { id, class: 'refusal', role: 'alert' });
}

export class DetailPane {
  // page: { kinds, changed(message, target) after an edit, stale(error) on a 409 }
  constructor(root, page) {
    this.root = root;
    this.page = page;
    this.target = null;
  }

  clear() {
    this.target = null;
    this.root.replaceChildren(element('p', { class: 'hint' }, 'Select an entry or a collection in the tree.'));
  }

  async show(target) {
    this.target = target;
    if (target.kind === null) return this.showCollection(target);
    return this.showEntry(target.path);
  }

  async reload() {
    if (this.target) await this.show(this.target);
  }

  heading(name, kind, path) {
    const title = element('h2', { id: 'detail-title' }, element('span', { class: 'name' }, name));
    if (kind) title.append(' ', element('span', { class: 'kind' }, kind));
    return [title, element('p', { id: 'detail-path', class: 'path' }, path)];
  }

  async showEntry(path) {
    let shown;
    try {
      shown = await getJson('/api/show', { path });
    } catch (error) {
      if (!(error instanceof ApiError)) throw error;
      this.root.replaceChildren(...this.heading(lastSegment(path), null, path),
        element('p', { class: 'refusal', id: 'detail-missing' }, error.message));
      return;
    }
    if (this.target?.path !== path) return;
    this.target = { path, name: shown.name, kind: shown.kind };
    this.shown = shown;
    const kind = this.page.kinds.ofType(shown.kind);
    const parts = [...this.heading(shown.name, shown.kind, path), this.propertyTable(path, shown, kind)];
    if (SESSION_TYPES.has(shown.kind)) parts.push(await this.bindForm(shown));
    parts.push(this.removeControl(path, shown.name));
    this.root.replaceChildren(...parts);
  }

  propertyTable(path, shown, kind) {
    const rows = [];
    const listed = new Set(['kind']);
    for (const property of kind?.properties ?? []) {
      const key = shownKey(shown, property.name);
      if (key === null) continue;
      listed.add(key);
      rows.push(this.propertyRow(path, property, shown[key]));
    }
    // What show prints beyond the kind's properties is shown as it is, without a default.
    for (const [key, value] of Object.entries(shown)) {
      if (listed.has(key) || Array.isArray(value) || (value !== null && typeof value === 'object')) continue;
      rows.push(element('tr', { 'data-property': key },
        element('th', { scope: 'row' }, key), element('td', {}, valueText(value)), element('td', {})));
    }
    return element('table', { id: 'properties' },
      element('thead', {}, element('tr', {}, element('th', { scope: 'col' }, 'property'),
        element('th', { scope: 'col' }, 'value'), element('th', { scope: 'col' }, 'default'))),
      element('tbody', {}, ...rows));
  }

  propertyRow(path, property, value) {
    const isDefault = sameValue(property, value, property.default);
    const row = element('tr', { 'data-property': property.name, class: isDefault ? 'at-default' : 'changed' });
    const defaultCell = element('td', { class: 'default' }, defaultText(property.default));
    if (!property.settable) {
      row.append(element('th', { scope: 'row' }, property.name), element('td', { class: 'value' }, valueText(value)), defaultCell);
      return row;
    }
    const id = fieldId('property', property.name);
    const refusal = refusalSpot(fieldId('refusal', property.name));
    const field = propertyField(property, id, value);
    field.setAttribute('aria-describedby', refusal.id);
    const form = element('form', { class: 'set', 'data-property': property.name },
      field, ' ', element('button', { type: 'submit' }, 'Set'), ' ', refusal);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const value = field.value;
      this.run(refusal, async () => {
        const answer = await edit('/api/set', { path, property: property.name, value });
        this.moveTo(renamedPath(path, this.shown, property.name, value));
        return answer;
      });
    });
    row.append(element('th', { scope: 'row' }, element('label', { for: id }, property.name)),
      element('td', { class: 'value' }, form), defaultCell);
    return row;
  }

  // Follows the entry to its new path when an edit renamed it.
  moveTo(path) {
    if (this.target && path !== this.target.path) this.target = { ...this.target, path, name: lastSegment(path) };
  }

  // Runs an edit; a refusal goes beside the field, a changed file to the page, which shows the
  // store as it is now.
  async run(refusal, change) {
    refusal.textContent = '';
    try {
      const answer = await change();
      await this.page.changed(answer.message, this.target);
    } catch (error) {
      if (!(error instanceof ApiError)) throw error;
      if (error.status === 409) {
        await this.page.stale(error);
      } else {
        refusal.textContent = error.message;
      }
    }
  }

  // The fields start at what the session is bound to; a bind sends both, so binding the same
  // module again brings the settings it gained since (as `corvane bind` does), and an emptied
  // field unbinds. The names offered are the first of each collection; any name can be typed.
  async bindForm(shown) {
    const [modules, assets] = await Promise.all([
      getJson('/api/ls', { path: 'SoftwareModules', limit: NAMES_OFFERED }),
      getJson('/api/ls', { path: 'HardwareAssets', limit: NAMES_OFFERED }),
    ]);
    const choice = (id, label, listing, current) => {
      const names = element('datalist', { id: `${id}-names` },
        ...listing.items.map((item) => element('option', { value: item.name })));
      const field = element('input', { id, name: id, type: 'text', list: names.id, value: current ?? '', autocomplete: 'off' });
      return { field, parts: [element('label', { for: id }, label), ' ', field, names, ' '] };
    };
    const module = choice('bind-module', 'Software module', modules, shown.softwareModule);
    const asset = choice('bind-asset', 'Hardware asset', assets, shown.hardwareAsset);
    const refusal = refusalSpot('refusal-bind');
    const form = element('form', { id: 'bind-form', class: 'bind' }, element('h3', {}, 'Bind'),
      ...module.parts, ...asset.parts, element('button', { type: 'submit' }, 'Bind'), ' ', refusal);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const request = { session: shown.name, module: module.field.value, asset: asset.field.value };
      this.run(refusal, () => edit('/api/bind', request));
    });
    return form;
  }

  // Removing asks once more in place, so a stray click removes nothing.
  removeControl(path, name) {
    const refusal = refusalSpot('refusal-remove');
    const remove = element('button', { type: 'button', id: 'remove' }, `Remove ${name}`);
    const confirm = element('button', { type: 'button', id: 'remove-confirm', hidden: true }, `Yes, remove ${name}`);
    const cancel = element('button', { type: 'button', id: 'remove-cancel', hidden: true }, 'Keep it');
    const ask = (asking) => {
      remove.hidden = asking;
      confirm.hidden = !asking;
      cancel.hidden = !asking;
    };
    remove.addEventListener('click', () => { ask(true); confirm.focus(); });
    cancel.addEventListener('click', () => { ask(false); remove.focus(); });
    confirm.addEventListener('click', () => {
      this.run(refusal, async () => {
        const answer = await edit('/api/remove', { path });
        const collection = parentPath(path);
        this.target = { path: collection, name: lastSegment(collection), kind: null };
        return answer;
      });
    });
    return element('div', { class: 'remove' }, remove, ' ', confirm, ' ', cancel, ' ', refusal);
  }

  async showCollection(target) {
    const listing = await getJson('/api/ls', { path: target.path, limit: 1 });
    if (this.target !== target) return;
    const parts = [...this.heading(target.name, null, target.path),
      element('p', { id: 'collection-count' }, `${listing.total} ${listing.total === 1 ? 'entry' : 'entries'}`)];
    const kinds = this.page.kinds.forCollection(lastSegment(target.path));
    if (kinds.length > 0) parts.push(this.addForm(target.path, kinds));
    this.root.replaceChildren(...parts);
  }

  addForm(collectionPath, kinds) {
    const kindSelect = element('select', { id: 'add-kind', name: 'kind' },
      ...kinds.map((kind) => element('option', { value: kind.kind }, `${kind.kind} (${kind.type})`)));
    const nameField = element('input', { id: 'add-name', name: 'name', type: 'text', required: true, autocomplete: 'off' });
    const fields = element('div', { class: 'add-properties' });
    const refusal = refusalSpot('refusal-add');
    const showFields = () => {
      const kind = kinds.find((k) => k.kind === kindSelect.value);
      fields.replaceChildren(...kind.properties.filter((p) => p.settable && p.name !== 'Name').map((property) => {
        const id = fieldId('add-property', property.name);
        const field = propertyField(property, id, undefined);
        field.dataset.property = property.name;
        return element('div', { class: 'add-property' }, element('label', { for: id }, property.name), ' ', field,
          element('span', { class: 'default' }, ` default: ${defaultText(property.default)}`));
      }));
    };
    kindSelect.addEventListener('change', showFields);
    showFields();
    const form = element('form', { id: 'add-form', class: 'add' }, element('h3', {}, 'Add an entry'),
      element('label', { for: 'add-kind' }, 'Kind'), ' ', kindSelect, ' ',
      element('label', { for: 'add-name' }, 'Name'), ' ', nameField, fields,
      element('button', { type: 'submit' }, 'Add'), ' ', refusal);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const properties = {};
      for (const field of fields.querySelectorAll('[data-property]')) {
        if (field.value !== '') properties[field.dataset.property] = field.value;
      }
      const request = { kind: kindSelect.value, name: nameField.value, in: parentPath(collectionPath), properties };
      this.run(refusal, async () => {
        const answer = await edit('/api/add', request);
        const path = `${collectionPath}/${escapeSegment(addedSegment(request))}`;
        this.target = { path, name: request.name, kind: undefined };
        return answer;
      });
    });
    return form;
  }
}
