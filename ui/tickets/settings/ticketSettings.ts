// The organization's ticket settings and the lists their screen chooses from.
import { readTrimmed } from '../../session';

export interface TicketSettings {
  /** Offer to take an unassigned ticket when an agent opens it. */
  show_open_confirmation: boolean;
  /** Status set when an agent takes a ticket; null leaves it as it is. */
  assign_status_id: string | null;
  /** User ids of the agents added to every new ticket. */
  auto_participant_ids: string[];
}

export const DEFAULT_TICKET_SETTINGS: TicketSettings = { show_open_confirmation: true, assign_status_id: null, auto_participant_ids: [] };

export interface ChoiceOption {
  id: string;
  name: string;
}

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The settings of an answer (`data`, else the body itself); missing or malformed members take their defaults. */
export function readTicketSettings(body: unknown): TicketSettings {
  const root = isObject(body) ? body : {};
  const s = isObject(root.data) ? root.data : root;
  const status = readTrimmed(s.assign_status_id);
  return {
    show_open_confirmation: typeof s.show_open_confirmation === 'boolean' ? s.show_open_confirmation : DEFAULT_TICKET_SETTINGS.show_open_confirmation,
    assign_status_id: status === '' ? null : status,
    auto_participant_ids: Array.isArray(s.auto_participant_ids) ? [...new Set(s.auto_participant_ids.map(readTrimmed).filter((x) => x !== ''))] : [],
  };
}

/** The rows of a list answer: `data` or a `data` inside it, as `items` or as the list itself. */
export function listRows(body: unknown): Json[] {
  const root = isObject(body) ? body : {};
  const candidates: unknown[] = [root.data];
  if (isObject(root.data)) candidates.push(root.data.data);
  for (const c of candidates) {
    const list = Array.isArray(c) ? c : isObject(c) && Array.isArray(c.items) ? c.items : null;
    if (list) return list.filter(isObject);
  }
  return [];
}

const firstText = (...values: unknown[]): string => {
  for (const v of values) {
    const t = typeof v === 'string' ? v.trim() : '';
    if (t) return t;
  }
  return '';
};

/** Statuses to choose from: named by `name`, else `status_name`, else the id. */
export function statusOptions(body: unknown): ChoiceOption[] {
  return listRows(body)
    .map((row) => {
      const id = readTrimmed(row.id);
      return { id, name: firstText(row.name, row.status_name) || id };
    })
    .filter((o) => o.id !== '');
}

/** Agents to choose from, by user id: named by `name`, else `username`, else the user id. Agents without an account are left out. */
export function agentOptions(body: unknown): ChoiceOption[] {
  const seen = new Set<string>();
  const out: ChoiceOption[] = [];
  for (const row of listRows(body)) {
    const id = readTrimmed(row.user_id);
    if (id === '' || seen.has(id)) continue;
    seen.add(id);
    out.push({ id, name: firstText(row.name, row.username) || id });
  }
  return out;
}
