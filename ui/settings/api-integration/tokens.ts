// What the API Tokens section shows of a token: its scope state, its permission badges, and the
// selection its permissions dialog starts from. Plain functions; the screen only draws them.
import { dataOf, optionalString, stringOnly } from '../../session';
import { inCatalogueOrder, isKnownScope, SCOPES } from './publicApi';

export interface ObservedScope {
  scope: string;
  last_seen_at: string | null;
}

export interface ApiToken {
  id: string;
  name: string;
  masked: string;
  scopes: unknown;
  scopes_assigned: boolean;
  observed_scopes: ObservedScope[];
  created_at: string | null;
  last_used_at: string | null;
  revoked: boolean;
}

/** The token list of the list answer (`data` is the list); malformed entries are dropped. */
export function readTokens(body: unknown): ApiToken[] {
  const data = dataOf<unknown>(body);
  if (!Array.isArray(data)) return [];
  return data
    .filter((t): t is Record<string, unknown> => typeof t === 'object' && t !== null && typeof (t as { id?: unknown }).id === 'string')
    .map((t) => ({
      id: t.id as string,
      name: stringOnly(t.name),
      masked: stringOnly(t.masked),
      scopes: t.scopes,
      scopes_assigned: t.scopes_assigned === true,
      observed_scopes: Array.isArray(t.observed_scopes)
        ? t.observed_scopes
            .filter((o): o is Record<string, unknown> => typeof o === 'object' && o !== null && typeof (o as { scope?: unknown }).scope === 'string')
            .map((o) => ({ scope: o.scope as string, last_seen_at: optionalString(o.last_seen_at) ?? null }))
        : [],
      created_at: optionalString(t.created_at) ?? null,
      last_used_at: optionalString(t.last_used_at) ?? null,
      revoked: t.revoked === true,
    }));
}

export type ScopeState = { kind: 'unassigned' } | { kind: 'assigned'; scopes: string[] };

/** Unassigned until scopes have been chosen and `scopes` is a list; an assigned list may be empty. */
export function scopeState(t: Pick<ApiToken, 'scopes' | 'scopes_assigned'>): ScopeState {
  if (t.scopes_assigned !== true || !Array.isArray(t.scopes)) return { kind: 'unassigned' };
  return { kind: 'assigned', scopes: t.scopes.filter((s): s is string => typeof s === 'string') };
}

export function scopeCaption(id: string): string {
  return SCOPES.find((s) => s.id === id)?.caption ?? id;
}

export type PermissionCell =
  | { kind: 'unassigned' }
  | { kind: 'none' }
  | { kind: 'badges'; badges: { id: string; label: string; hint?: string }[]; more?: { label: string; hint: string } };

/** The "Permissions" cell: at most three badges, then a count of the rest. */
export function permissionCell(t: ApiToken): PermissionCell {
  const s = scopeState(t);
  if (s.kind === 'unassigned') return { kind: 'unassigned' };
  if (s.scopes.length === 0) return { kind: 'none' };
  const badges = s.scopes
    .slice(0, 3)
    .map((id) => (isKnownScope(id) ? { id, label: scopeCaption(id) } : { id, label: id, hint: `Unrecognised permission: ${id}` }));
  const rest = s.scopes.length - 3;
  return { kind: 'badges', badges, ...(rest > 0 ? { more: { label: `+${rest} more`, hint: s.scopes.join(', ') } } : {}) };
}

/** The dialog's first selection: the assigned known scopes, or for an unassigned token what it was seen using. */
export function preselection(t: ApiToken): string[] {
  const s = scopeState(t);
  return inCatalogueOrder(s.kind === 'assigned' ? s.scopes : t.observed_scopes.map((o) => o.scope));
}

/** Scopes the token holds that the catalogue does not know (saving would drop them). */
export function unknownScopes(t: ApiToken): string[] {
  const s = scopeState(t);
  return s.kind === 'assigned' ? s.scopes.filter((id) => !isKnownScope(id)) : [];
}

const time = (v: string | null) => {
  const ms = v ? Date.parse(v) : NaN;
  return Number.isNaN(ms) ? null : ms;
};

/** Observed scopes, most recently seen first; those without a valid time last. */
export function observedByRecency(list: ObservedScope[]): ObservedScope[] {
  return list
    .map((o, i) => ({ o, i, t: time(o.last_seen_at) }))
    .sort((a, b) => (a.t === null ? (b.t === null ? a.i - b.i : 1) : b.t === null ? -1 : b.t - a.t || a.i - b.i))
    .map((x) => x.o);
}

/** A timestamp in the locale's date and time, "—" when absent or invalid. */
export function dateTimeOrDash(v: string | null): string {
  const ms = time(v);
  return ms === null ? '—' : new Date(ms).toLocaleString();
}

/** The hover text of an observed scope badge. */
export function observedHint(o: ObservedScope): string {
  return time(o.last_seen_at) === null ? o.scope : `${o.scope} — last seen ${dateTimeOrDash(o.last_seen_at)}`;
}

export function selectionCount(n: number): string {
  return n === 0 ? 'No permissions selected yet' : `${n} permission${n === 1 ? '' : 's'} selected`;
}

/** Ticking adds the id at the end; unticking removes it. */
export function toggled(selection: readonly string[], id: string): string[] {
  return selection.includes(id) ? selection.filter((x) => x !== id) : [...selection, id];
}
