// Reading the loosely typed values of server answers. Servers send ids and counts as numbers or
// as text, so every reader of an answer turns them into text and numbers here, the same way.

/** A string as it is, a finite number in decimal; anything else is ''. */
export function readText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

/** `readText`, trimmed: for ids and names, where surrounding spaces mean nothing. */
export function readTrimmed(value: unknown): string {
  return typeof value === 'string' ? value.trim() : readText(value);
}

/** `readText`, but undefined when the value is neither a string nor a finite number. */
export function optionalText(value: unknown): string | undefined {
  return typeof value === 'string' || (typeof value === 'number' && Number.isFinite(value)) ? readText(value) : undefined;
}

/** `readText` when it is not '', else undefined. */
export function nonEmptyText(value: unknown): string | undefined {
  return readText(value) || undefined;
}

/** A string as it is; anything else, numbers too, is ''. */
export function stringOnly(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** A finite number, or a non-blank text that reads as one; else undefined. */
export function optionalNumber(value: unknown): number | undefined {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value))) return Number(value);
  return undefined;
}

/** `optionalNumber`, 0 when there is none. */
export function readNumber(value: unknown): number {
  return optionalNumber(value) ?? 0;
}

/**
 * Any value as `String()` writes it, null and undefined as ''. For records whose members are shown
 * as they came, whatever their type (a `true` reads "true"), never as a blank.
 */
export function anyText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** A non-empty string; anything else, numbers too, is undefined. */
export function optionalString(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** A finite number only; numeric text and anything else is 0. For members the server always sends as numbers. */
export function numberOnly(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/**
 * What `Number()` makes of a value when it is finite, but null and '' are none. Looser than
 * `optionalNumber`: `true` reads 1 and blank text 0, as the summary answers (storage, report
 * figures) have always been read.
 */
export function optionalLooseNumber(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (value === null || value === '') return undefined;
  const n = Number(value);
  return Number.isFinite(n) ? n : undefined;
}

/** `optionalLooseNumber`, 0 when there is none. */
export function looseNumber(value: unknown): number {
  return optionalLooseNumber(value) ?? 0;
}
