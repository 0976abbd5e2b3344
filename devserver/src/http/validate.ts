// Small validators for bodies and query strings. Every problem is collected and
// answered as one 400 whose message names each bad field.
import { HttpError } from './envelope';

export class FieldError extends Error {}

export type Check<T> = (value: unknown, name: string) => T;
export type Shape = Record<string, Check<unknown>>;
export type Infer<S extends Shape> = { [K in keyof S]: ReturnType<S[K]> };

const UUID_RE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const EMAIL_RE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

interface StrOptions {
  min?: number;
  max?: number;
  trim?: boolean;
  pattern?: RegExp;
  patternMessage?: string;
}

export function str(o: StrOptions = {}): Check<string> {
  const max = o.max ?? 10000;
  return (v, name) => {
    if (typeof v !== 'string') throw new FieldError(`${name} must be a text`);
    const s = o.trim === false ? v : v.trim();
    if (o.min !== undefined && s.length < o.min) throw new FieldError(o.min === 1 ? `${name} is required` : `${name} must be at least ${o.min} characters`);
    if (s.length > max) throw new FieldError(`${name} must be at most ${max} characters`);
    if (o.pattern && !o.pattern.test(s)) throw new FieldError(o.patternMessage ?? `${name} has an invalid format`);
    return s;
  };
}

export function email(): Check<string> {
  return (v, name) => {
    const s = str({ min: 1, max: 254 })(v, name).toLowerCase();
    if (!EMAIL_RE.test(s)) throw new FieldError(`${name} must be a valid e-mail address`);
    return s;
  };
}

export function uuid(): Check<string> {
  return (v, name) => {
    if (typeof v !== 'string' || !UUID_RE.test(v.trim())) throw new FieldError(`${name} must be a UUID`);
    return v.trim().toLowerCase();
  };
}

export function int(o: { min?: number; max?: number } = {}): Check<number> {
  return (v, name) => {
    if (typeof v !== 'number' || !Number.isInteger(v)) throw new FieldError(`${name} must be an integer`);
    if (o.min !== undefined && v < o.min) throw new FieldError(`${name} must be at least ${o.min}`);
    if (o.max !== undefined && v > o.max) throw new FieldError(`${name} must be at most ${o.max}`);
    return v;
  };
}

/** An integer that may also arrive as its decimal text (forms send numbers as text). */
export function intLike(o: { min?: number; max?: number } = {}): Check<number> {
  const inner = int(o);
  return (v, name) => {
    if (typeof v === 'string' && /^-?\d+$/.test(v.trim())) return inner(Number(v.trim()), name);
    return inner(v, name);
  };
}

export function bool(): Check<boolean> {
  return (v, name) => {
    if (typeof v !== 'boolean') throw new FieldError(`${name} must be true or false`);
    return v;
  };
}

export function oneOf<T extends string>(values: readonly T[]): Check<T> {
  return (v, name) => {
    if (typeof v !== 'string' || !(values as readonly string[]).includes(v)) throw new FieldError(`${name} must be one of ${values.join(', ')}`);
    return v as T;
  };
}

export function literal<T>(expected: T): Check<T> {
  return (v, name) => {
    if (v !== expected) throw new FieldError(`${name} must be ${JSON.stringify(expected)}`);
    return expected;
  };
}

export function arrayOf<T>(item: Check<T>, o: { max?: number } = {}): Check<T[]> {
  return (v, name) => {
    if (!Array.isArray(v)) throw new FieldError(`${name} must be a list`);
    if (o.max !== undefined && v.length > o.max) throw new FieldError(`${name} must have at most ${o.max} entries`);
    return v.map((x, i) => item(x, `${name}[${i}]`));
  };
}

export function object<S extends Shape>(shape: S): Check<Infer<S>> {
  return (v, name) => {
    if (typeof v !== 'object' || v === null || Array.isArray(v)) throw new FieldError(`${name} must be an object`);
    const out: Record<string, unknown> = {};
    for (const [key, check] of Object.entries(shape)) out[key] = check((v as Record<string, unknown>)[key], `${name}.${key}`);
    return out as Infer<S>;
  };
}

/** Absent (undefined) is allowed; null counts as absent too. */
export function opt<T>(check: Check<T>): Check<T | undefined> {
  return (v, name) => (v === undefined || v === null ? undefined : check(v, name));
}

/** Absent stays undefined, null stays null, anything else is checked. */
export function nullable<T>(check: Check<T>): Check<T | null | undefined> {
  return (v, name) => (v === undefined ? undefined : v === null ? null : check(v, name));
}

/** Like opt, but an empty text also counts as absent (forms send "" for unset fields). */
export function optText<T>(check: Check<T>): Check<T | undefined> {
  return (v, name) => (v === undefined || v === null || (typeof v === 'string' && v.trim() === '') ? undefined : check(v, name));
}

export function withDefault<T>(check: Check<T | undefined>, fallback: T): Check<T> {
  return (v, name) => check(v, name) ?? fallback;
}

function collect<S extends Shape>(source: Record<string, unknown>, shape: S, what: string): Infer<S> {
  const out: Record<string, unknown> = {};
  const problems: Record<string, string> = {};
  for (const [key, check] of Object.entries(shape)) {
    try {
      out[key] = check(source[key], key);
    } catch (e) {
      if (!(e instanceof FieldError)) throw e;
      problems[key] = e.message;
    }
  }
  const list = Object.values(problems);
  if (list.length > 0) {
    throw new HttpError(400, `Invalid ${what}: ${list.join('; ')}`, { fields: problems });
  }
  return out as Infer<S>;
}

export function validateBody<S extends Shape>(body: unknown, shape: S): Infer<S> {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) throw new HttpError(400, 'The request body must be a JSON object');
  return collect(body as Record<string, unknown>, shape, 'request');
}

// Query checks receive the text (or undefined when the parameter is absent).

export function qStr(o: StrOptions & { required?: boolean } = {}): Check<string | undefined> {
  const inner = str({ ...o, min: o.required ? Math.max(1, o.min ?? 1) : o.min });
  return (v, name) => {
    if (v === undefined || (!o.required && typeof v === 'string' && v.trim() === '')) {
      if (o.required) throw new FieldError(`${name} is required`);
      return undefined;
    }
    return inner(v, name);
  };
}

export function qInt(o: { min?: number; max?: number; def?: number } = {}): Check<number | undefined> {
  return (v, name) => {
    if (v === undefined || v === '') return o.def;
    if (typeof v !== 'string' || !/^-?\d{1,15}$/.test(v.trim())) throw new FieldError(`${name} must be an integer`);
    return int(o)(Number(v.trim()), name);
  };
}

export function qBool(): Check<boolean | undefined> {
  return (v, name) => {
    if (v === undefined || v === '') return undefined;
    if (v === 'true' || v === '1') return true;
    if (v === 'false' || v === '0') return false;
    throw new FieldError(`${name} must be true or false`);
  };
}

export function qEnum<T extends string>(values: readonly T[], def?: T): Check<T | undefined> {
  return (v, name) => (v === undefined || v === '' ? def : oneOf(values)(v, name));
}

export function qUuid(o: { required?: boolean } = {}): Check<string | undefined> {
  return (v, name) => {
    if (v === undefined || v === '') {
      if (o.required) throw new FieldError(`${name} is required`);
      return undefined;
    }
    return uuid()(v, name);
  };
}

export function qList<T>(item: Check<T>, o: { max?: number } = {}): Check<T[] | undefined> {
  return (v, name) => {
    if (v === undefined || v === '') return undefined;
    if (typeof v !== 'string') throw new FieldError(`${name} must be a comma-separated list`);
    const parts = v
      .split(',')
      .map((p) => p.trim())
      .filter((p) => p !== '');
    if (o.max !== undefined && parts.length > o.max) throw new FieldError(`${name} must have at most ${o.max} entries`);
    return parts.map((p) => item(p, name));
  };
}

export function validateQuery<S extends Shape>(query: URLSearchParams, shape: S): Infer<S> {
  const source: Record<string, unknown> = {};
  for (const key of Object.keys(shape)) {
    const value = query.get(key);
    source[key] = value === null ? undefined : value;
  }
  return collect(source, shape, 'query');
}

export function validateParam(value: string, check: Check<string>, name: string): string {
  try {
    return check(value, name);
  } catch (e) {
    if (e instanceof FieldError) throw new HttpError(400, `Invalid path: ${e.message}`);
    throw e;
  }
}

export const pageQuery = {
  page: qInt({ min: 1, max: 1_000_000, def: 1 }) as Check<number>,
  limit: qInt({ min: 1, max: 500, def: 10 }) as Check<number>,
};
