// Store paths alternate collection / entry; a "/" inside a name is written "\/" (and a backslash
// "\\"), so a path is split only at the slashes that are not escaped.

export function pathSegments(path) {
  const segments = [];
  let current = '';
  for (let at = 0; at < path.length; at += 1) {
    const c = path[at];
    if (c === '\\' && at + 1 < path.length) {
      current += c + path[at + 1];
      at += 1;
    } else if (c === '/') {
      segments.push(current);
      current = '';
    } else {
      current += c;
    }
  }
  if (path !== '') segments.push(current);
  return segments;
}

// The paths from the first collection down to path itself, each kept in its escaped form.
export function pathPrefixes(path) {
  const segments = pathSegments(path);
  return segments.map((_, index) => segments.slice(0, index + 1).join('/'));
}

// One level up: an entry's collection, or the entry a collection belongs to ("" for the store's
// own collections).
export function parentPath(path) {
  const segments = pathSegments(path);
  return segments.slice(0, -1).join('/');
}

export function lastSegment(path) {
  const segments = pathSegments(path);
  return segments[segments.length - 1] ?? '';
}

// A name as a path segment: "/" and "\" escaped, and a leading "#", which would otherwise count.
export function escapeSegment(name) {
  let text = '';
  for (const [index, c] of [...name].entries()) {
    if (c === '/' || c === '\\' || (index === 0 && c === '#')) text += '\\';
    text += c;
  }
  return text;
}
