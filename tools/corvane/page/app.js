// The configuration page: the tree, the detail pane, search, resolve and check's warnings, kept
// at one state of the store file. Whenever the file turns out to have changed (an answer at
// another state, or an edit refused as stale) the whole view is read again.

import { ApiError, adoptVersion, getJson, whenStoreChanges } from './api.js';
import { DetailPane } from './detail.js';
import { KindTable } from './kinds.js';
import { NameSearch } from './search.js';
import { ResolveBox } from './resolve.js';
import { lastSegment } from './store_path.js';
import { StoreTree } from './tree.js';
import { WarningList } from './warnings.js';

const byId = (id) => document.getElementById(id);
const status = byId('status');

function say(text, state = 'info') {
  status.textContent = text;
  status.dataset.state = state;
}

window.addEventListener('unhandledrejection', (event) => {
  const reason = event.reason;
  say(reason instanceof ApiError || reason instanceof Error ? reason.message : String(reason), 'error');
});

// Filled when the page starts.
const kinds = new KindTable();

const detail = new DetailPane(byId('detail'), {
  kinds,
  // After an edit the view is read again and the entry edited (perhaps renamed) selected.
  async changed(message, target) {
    say(message);
    await reloadView();
    if (target) await tree.reveal(target.path);
  },
  async stale(error) {
    say(error.message, 'error');
    await reloadView();
  },
});

const tree = new StoreTree(byId('tree'), (target) => detail.show(target));

// A target is { path, name, kind }, kind null for a collection.
async function selectTarget(target) {
  await Promise.all([detail.show(target), tree.reveal(target.path)]);
}

function selectEntry(path) {
  return selectTarget({ path, name: lastSegment(path), kind: undefined });
}

const resolve = new ResolveBox(byId('resolve-form'), byId('resolve-input'), byId('resolve-output'), byId('resolve-error'));
const warnings = new WarningList(byId('warnings'), byId('warnings-summary'), selectEntry);
const search = new NameSearch(byId('search-form'), byId('search-input'), byId('search-results'), selectEntry);

async function summary() {
  const store = await getJson('/api/store');
  byId('store-file').textContent = store.file;
}

let reloading = null;
let again = false;

async function reloadView() {
  if (reloading) {
    again = true;
    return reloading;
  }
  reloading = (async () => {
    do {
      again = false;
      adoptVersion(null);
      await Promise.all([summary(), tree.reload(), detail.reload(), warnings.load(), resolve.reload(),
        search.reload()]);
    } while (again);
  })();
  try {
    return await reloading;
  } finally {
    reloading = null;
  }
}

whenStoreChanges(() => {
  say('The store file changed on disk; the page shows it as it is now.');
  reloadView();
});

byId('reload').addEventListener('click', () => {
  say('');
  reloadView();
});

async function start() {
  kinds.fill(await getJson('/api/kinds'));
  detail.clear();
  await Promise.all([summary(), tree.load(), warnings.load()]);
  document.documentElement.dataset.ready = 'true';
}

start().catch((error) => say(`The page cannot start: ${error.message}`, 'error'));
