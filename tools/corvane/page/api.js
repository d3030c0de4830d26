// The page's one way to the server. Every answer names the store file's state it was computed
// from (X-Corvane-Version); the page edits only at the state its view was read at, so that an
// edit made on a stale view is refused by the server instead of overwriting a newer store.

const token = new URLSearchParams(location.hash.slice(1)).get('token');
const csrf = document.querySelector('meta[name="corvane-csrf"]')?.content ?? '';

let viewVersion = null;
let onForeignVersion = () => {};

// A refusal or a broken rule: status, the JSON body when the server sent one, else its one-line
// reason.
export class ApiError extends Error {
  constructor(status, body, reason) {
    super(body?.description ?? reason);
    this.status = status;
    this.body = body;
  }
}

export function currentVersion() {
  return viewVersion;
}

// The view is (re)read from here on; answers at another state than this one mean the file
// changed under the page.
export function adoptVersion(version) {
  viewVersion = version;
}

export function whenStoreChanges(callback) {
  onForeignVersion = callback;
}

// How many requests are on their way, on the root element, so that a script driving the page
// can wait until it is idle.
let pending = 0;
function count(change) {
  pending += change;
  document.documentElement.dataset.pending = String(pending);
}

async function send(method, path, params, body) {
  count(1);
  try {
    return await exchange(method, path, params, body);
  } finally {
    count(-1);
  }
}

async function exchange(method, path, params, body) {
  const url = new URL(path, location.origin);
  for (const [key, value] of Object.entries(params ?? {})) url.searchParams.set(key, value);
  const headers = {};
  if (token) headers.Authorization = `Bearer ${token}`;
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    headers['X-Corvane-CSRF'] = csrf;
  }
  const response = await fetch(url, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
    cache: 'no-store',
  });
  const version = response.headers.get('X-Corvane-Version');
  const isJson = (response.headers.get('Content-Type') ?? '').startsWith('application/json');
  const answer = isJson ? await response.json() : await response.text();
  if (!response.ok) {
    throw new ApiError(response.status, isJson ? answer : null, isJson ? '' : answer.trim());
  }
  return { answer, version };
}

async function read(path, params) {
  const { answer, version } = await send('GET', path, params);
  if (viewVersion === null) {
    viewVersion = version;
  } else if (version !== viewVersion) {
    onForeignVersion(version);
  }
  return answer;
}

// An answer comes as JSON or as text by its content type; the two names say which the caller
// expects.
export const getJson = read;
export const getText = read;

// An edit at the view's state. On success the view moves to the state the edit wrote; the
// caller reloads what the edit changed.
export async function edit(path, body) {
  const { answer } = await send('POST', path, {}, { ...body, version: viewVersion });
  viewVersion = answer.version;
  return answer;
}
