// What `corvane kinds --json` says of each kind of object: its properties in the tool's names,
// their defaults, and which collections take it.

// A collection takes the kinds whose objects it holds; the data components of an entry are of
// six kinds.
const KINDS_OF_COLLECTION = {
  PublishedAPIs: ['api'],
  SoftwareModules: ['module'],
  HardwareAssets: ['asset'],
  Sessions: ['session'],
  DriverSessions: ['driver-session'],
  LogicalNames: ['logical-name'],
  DataComponents: ['boolean', 'integer', 'real', 'string', 'api-reference', 'structure'],
  PhysicalNames: ['physical-name'],
  PhysicalRanges: ['physical-range'],
  VirtualNames: ['virtual-name'],
  VirtualRanges: ['virtual-range'],
};

export const BOOLEAN_TYPE = 'true or false';

export class KindTable {
  constructor(kinds = []) {
    this.fill(kinds);
  }

  fill(kinds) {
    this.byType = new Map(kinds.map((kind) => [kind.type, kind]));
    this.byName = new Map(kinds.map((kind) => [kind.kind, kind]));
  }

  ofType(type) {
    return this.byType.get(type) ?? null;
  }

  forCollection(collectionName) {
    return (KINDS_OF_COLLECTION[collectionName] ?? []).map((name) => this.byName.get(name)).filter(Boolean);
  }
}

// show --json names a property in camelCase ("ioResourceDescriptor"), kinds and set in the
// store's own letters ("IOResourceDescriptor"); the letters are the same but for their case.
export function shownKey(shown, propertyName) {
  const wanted = propertyName.toLowerCase();
  return Object.keys(shown).find((key) => key.toLowerCase() === wanted) ?? null;
}

// A value as the tool takes it on its command line.
export function valueText(value) {
  if (value === null || value === undefined) return '';
  if (typeof value === 'boolean') return value ? 'true' : 'false';
  return String(value);
}

export function defaultText(value) {
  if (value === null) return '(none)';
  if (value === '') return '(empty)';
  return valueText(value);
}

// The same value, whichever way it was written ("True", "1" and true are one Boolean).
export function sameValue(property, a, b) {
  if (property.type === BOOLEAN_TYPE) {
    const truth = (v) => ['true', 'yes', 'on', '1'].includes(valueText(v).toLowerCase());
    return truth(a) === truth(b);
  }
  if (typeof a === 'number' || typeof b === 'number') return Number(a) === Number(b);
  return valueText(a) === valueText(b);
}
