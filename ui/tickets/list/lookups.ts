// The choice lists of the advanced dialog, loaded once when the list opens.
// A list that fails to load stays empty.
import { useEffect, useState } from 'react';
import { dataOf, listItems } from '../../session';
import { slaPolicies } from '../sla/slaPolicyService';
import { ticketStatuses } from '../statuses/ticketStatusService';
import { customFields } from '../../custom-fields/customFieldsService';
import type { FieldDefinition } from '../../custom-fields/customField';
import { agents } from '../../team/agents/agentsService';
import { agentName } from './model';

export interface Choice {
  id: string;
  name: string;
}

export interface Lookups {
  policies: Choice[];
  statuses: Choice[];
  fields: FieldDefinition[];
  agents: Choice[];
}

export const NO_LOOKUPS: Lookups = { policies: [], statuses: [], fields: [], agents: [] };

function rowsOf(body: unknown): Record<string, unknown>[] {
  const data = dataOf(body);
  const rows = Array.isArray(data) ? data : listItems(body);
  return rows.filter((r): r is Record<string, unknown> => typeof r === 'object' && r !== null);
}

function choices(body: unknown, name: (r: Record<string, unknown>) => string): Choice[] {
  return rowsOf(body)
    .filter((r) => r.id !== undefined && r.id !== null)
    .map((r) => ({ id: String(r.id), name: name(r) }));
}

const named = (r: Record<string, unknown>) => (typeof r.name === 'string' ? r.name : '');

async function quietly<T>(what: string, load: () => Promise<T>, fallback: T): Promise<T> {
  try {
    return await load();
  } catch (error) {
    console.error(`[API] ${what} error:`, error);
    return fallback;
  }
}

export async function loadLookups(nick: string, signal?: AbortSignal): Promise<Lookups> {
  const o = { signal };
  const [policies, statuses, fields, agentList] = await Promise.all([
    quietly(
      'fetchSlaPolicies',
      async () => {
        const a = await slaPolicies.list(nick, o);
        return a.success ? choices(a.body, named) : [];
      },
      [] as Choice[],
    ),
    quietly(
      'fetchStatuses',
      async () => {
        const a = await ticketStatuses.list(nick, 1, 100, o);
        return a.success ? choices(a.body, named) : [];
      },
      [] as Choice[],
    ),
    quietly('fetchCustomFields', () => customFields.activeDefinitions(nick, 'ticket', o), [] as FieldDefinition[]),
    quietly(
      'fetchAgents',
      async () => {
        const a = await agents.list(nick, { page: 1, limit: 200 }, o);
        return a.success ? choices(a.body, agentName) : [];
      },
      [] as Choice[],
    ),
  ]);
  return { policies, statuses, fields, agents: agentList };
}

export function useLookups(nick: string): Lookups {
  const [lookups, setLookups] = useState<Lookups>(NO_LOOKUPS);
  useEffect(() => {
    const c = new AbortController();
    void loadLookups(nick, c.signal).then((l) => {
      if (!c.signal.aborted) setLookups(l);
    });
    return () => c.abort();
  }, [nick]);
  return lookups;
}
