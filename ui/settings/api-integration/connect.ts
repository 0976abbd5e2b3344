// Reading the connected-apps, integration-health and automation answers, and building what
// the rule dialog sends. Pure functions: the sections only render what these return.
import { numberOnly, stringOnly } from '../../session';

const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const strings = (v: unknown) => list(v).filter((x): x is string => typeof x === 'string');
const record = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

export interface AppEntry {
  app_id: string;
  name: string;
  slug: string;
  logo_url: string;
  description: string;
  region: string;
  connect: {
    available: boolean;
    connectable: boolean;
    connected: boolean;
    connected_app_ids: string[];
    event_types: string[];
    scopes: string[];
    granted_scopes: string[];
  };
}

export function readApps(data: unknown): AppEntry[] {
  const apps = Array.isArray(data) ? data : list(record(data).apps);
  return apps.map((raw) => {
    const a = record(raw);
    const c = record(a.connect);
    return {
      app_id: stringOnly(a.app_id),
      name: stringOnly(a.name),
      slug: stringOnly(a.slug),
      logo_url: stringOnly(a.logo_url),
      description: stringOnly(a.description),
      region: stringOnly(record(a.data_center).region),
      connect: {
        available: c.available === true,
        connectable: c.connectable === true,
        connected: c.connected === true,
        connected_app_ids: strings(c.connected_app_ids),
        event_types: strings(c.event_types),
        scopes: strings(c.scopes),
        granted_scopes: strings(c.granted_scopes),
      },
    };
  });
}

export const isSelf = (app: AppEntry, selfId: string) => app.app_id.toLowerCase() === selfId.toLowerCase();
export const connectedToSelf = (app: AppEntry, selfId: string) => app.connect.connected_app_ids.some((id) => id.toLowerCase() === selfId.toLowerCase());

/** The card's badge and whether it is emphasised. */
export function appBadge(app: AppEntry, selfId: string): { label: string; strong: boolean } {
  if (isSelf(app, selfId)) return { label: 'This app', strong: false };
  if (connectedToSelf(app, selfId)) return { label: 'Connected', strong: true };
  if (app.connect.available && app.connect.connected) return { label: 'Connected', strong: false };
  if (app.connect.available) return { label: 'Available', strong: false };
  return { label: 'Not connectable yet', strong: false };
}

export type AppAction = { kind: 'none' } | { kind: 'disconnect' } | { kind: 'connect' } | { kind: 'unavailable' };

export function appAction(app: AppEntry, selfId: string): AppAction {
  if (isSelf(app, selfId)) return { kind: 'none' };
  if (connectedToSelf(app, selfId)) return { kind: 'disconnect' };
  return app.connect.connectable ? { kind: 'connect' } : { kind: 'unavailable' };
}

/** First letters of the first two words, upper-cased. */
export function initials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((w) => w.charAt(0))
    .join('')
    .toUpperCase();
}

/** The failure text of a connect or disconnect answer. */
export function connectionError(status: number, body: Record<string, unknown>): string {
  if (status === 403) return 'Only a workspace owner can connect apps.';
  const m = stringOnly(body.message);
  return m.trim() !== '' ? m : 'Request failed';
}

const SOURCE_NAMES: Record<string, string> = { builder: 'Sitewright', 'omberly-projects': 'OmberlyProjects', 'omberly-desk': 'Tavrix' };

export function sourceAppName(key: string | null | undefined): string {
  if (!key) return 'any app';
  return SOURCE_NAMES[key] ?? key;
}

export const spaced = (s: string) => s.replace(/_/g, ' ');

export interface IntegrationStatus {
  broker_configured: boolean;
  outbox: { published: number; pending: number; failed: number };
  supported_scopes: string[];
  recent_failures: { event_type: string; subject: string; attempt_count: number; last_error: string; updated_at: string }[];
}

export function readStatus(data: unknown): IntegrationStatus {
  const d = record(data);
  const o = record(d.outbox);
  return {
    broker_configured: d.broker_configured === true,
    outbox: { published: numberOnly(o.published), pending: numberOnly(o.pending), failed: numberOnly(o.failed) },
    supported_scopes: strings(d.supported_scopes),
    recent_failures: list(d.recent_failures).map((raw) => {
      const f = record(raw);
      return {
        event_type: stringOnly(f.event_type),
        subject: stringOnly(f.subject),
        attempt_count: numberOnly(f.attempt_count),
        last_error: stringOnly(f.last_error),
        updated_at: stringOnly(f.updated_at),
      };
    }),
  };
}

export interface ActionField {
  name: string;
  label: string;
  type: string;
  required: boolean;
  options: string[];
  source: string;
  default: string;
  description: string;
}

export interface AutomationAction {
  key: string;
  label: string;
  description: string;
  event_types: string[];
  source_apps: string[];
  fields: ActionField[];
}

const asText = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' || typeof v === 'boolean' ? String(v) : '');

export function readActions(data: unknown): AutomationAction[] {
  return list(data).map((raw) => {
    const a = record(raw);
    return {
      key: stringOnly(a.key),
      label: stringOnly(a.label),
      description: stringOnly(a.description),
      event_types: strings(a.event_types),
      source_apps: strings(a.source_apps),
      fields: list(a.fields).map((fr) => {
        const f = record(fr);
        return {
          name: stringOnly(f.name),
          label: stringOnly(f.label),
          type: stringOnly(f.type),
          required: f.required === true,
          options: strings(f.options),
          source: stringOnly(f.source),
          default: asText(f.default),
          description: stringOnly(f.description),
        };
      }),
    };
  });
}

export interface Rule {
  id: string;
  action_key: string;
  enabled: boolean;
  config: Record<string, unknown>;
}

export function readRules(data: unknown): Rule[] {
  return list(data).map((raw) => {
    const r = record(raw);
    return { id: stringOnly(r.id), action_key: stringOnly(r.action_key), enabled: r.enabled === true, config: record(r.config) };
  });
}

export interface Delivery {
  id: string;
  source_app: string;
  source_ref: string;
  event_type: string;
  outcome: string;
  error: string;
  target_ref: string;
  processed_at: string;
}

export function readDeliveries(data: unknown): Delivery[] {
  return list(data).map((raw) => {
    const d = record(raw);
    return {
      id: stringOnly(d.id),
      source_app: stringOnly(d.source_app),
      source_ref: stringOnly(d.source_ref),
      event_type: stringOnly(d.event_type),
      outcome: stringOnly(d.outcome),
      error: stringOnly(d.error),
      target_ref: stringOnly(d.target_ref),
      processed_at: stringOnly(d.processed_at),
    };
  });
}

export interface StatusOption {
  id: string;
  name: string;
}

export function readStatuses(data: unknown): StatusOption[] {
  const d = record(data);
  const items = Array.isArray(data) ? data : Array.isArray(d.items) ? d.items : list(d.data);
  return items.map((raw) => ({ id: stringOnly(record(raw).id), name: stringOnly(record(raw).name) })).filter((s) => s.id !== '');
}

/** Each field's starting text: the rule's stored value, else the field's default, else empty. */
export function initialValues(action: AutomationAction, rule: Rule | undefined): Record<string, string> {
  return Object.fromEntries(
    action.fields.map((f) => {
      const stored = rule?.config[f.name];
      return [f.name, stored !== undefined && stored !== null ? asText(stored) : f.default];
    }),
  );
}

/** The save body: trimmed values, empty ones left out, `bool` as true/false and `int` as numbers. */
export function ruleBody(action: AutomationAction, values: Record<string, string>, enabled: boolean) {
  const config: Record<string, unknown> = {};
  for (const f of action.fields) {
    const v = (values[f.name] ?? '').trim();
    if (v === '') continue;
    if (f.type === 'bool') config[f.name] = v === 'true';
    // Text that is not a number goes as written, for the server to name the field.
    else if (f.type === 'int') config[f.name] = Number.isFinite(Number(v)) ? Number(v) : v;
    else config[f.name] = v;
  }
  return { source_app: action.source_apps[0] ?? '', source_event_type: action.event_types[0] ?? '', action_key: action.key, config, enabled };
}

/** Field messages of a 422 answer. */
export function fieldErrors(body: Record<string, unknown>): Record<string, string> {
  const fields = record(record(body.errors).fields);
  return Object.fromEntries(Object.entries(fields).filter((e): e is [string, string] => typeof e[1] === 'string'));
}
