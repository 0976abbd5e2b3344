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
