// The custom-field family: definitions per entity type, and the values of a record.
import { messageOf, tenantRequest, type RequestOptions, type TenantAnswer } from '../../session';
import type { EntityType, FieldValue, FieldValues } from './customField';

const one = (id: string) => `/api/custom-fields/${encodeURIComponent(id)}`;
const record = (entity: EntityType, id: string) => `/api/custom-field-values/${entity}/${encodeURIComponent(id)}`;

export const customFields = {
  list: (nick: string, entity: EntityType, o: RequestOptions = {}) => tenantRequest(nick, '/api/custom-fields', { ...o, query: { entity_type: entity } }),
  active: (nick: string, entity: EntityType, o: RequestOptions = {}) => tenantRequest(nick, '/api/custom-fields/active', { ...o, query: { entity_type: entity } }),
  create: (nick: string, body: unknown, o: RequestOptions = {}) => tenantRequest(nick, '/api/custom-fields', { ...o, method: 'POST', body }),
  change: (nick: string, id: string, body: unknown, o: RequestOptions = {}) => tenantRequest(nick, one(id), { ...o, method: 'PUT', body }),
  remove: (nick: string, id: string, o: RequestOptions = {}) => tenantRequest(nick, one(id), { ...o, method: 'DELETE' }),
  toggleActive: (nick: string, id: string, o: RequestOptions = {}) => tenantRequest(nick, `${one(id)}/toggle-active`, { ...o, method: 'PUT' }),
  values: (nick: string, entity: EntityType, id: string, o: RequestOptions = {}) => tenantRequest(nick, record(entity, id), o),
  writeValues: (nick: string, entity: EntityType, id: string, values: FieldValue[], o: RequestOptions = {}) =>
    tenantRequest(nick, record(entity, id), { ...o, method: 'PUT', body: values }),
};

export interface SaveResult {
  saved: boolean;
  error: string;
}

/**
 * Writes a new record's custom-field values. Blank values are left out; with
 * nothing left no request is made. `write` sends the value records for the new record.
 */
export async function saveCustomFieldValues(
  write: (values: FieldValue[]) => Promise<Pick<TenantAnswer, 'ok' | 'status' | 'body'>>,
  values: FieldValues,
  noun: string,
): Promise<SaveResult> {
  const records: FieldValue[] = Object.entries(values)
    .filter(([, v]) => v !== undefined && v !== null && String(v).trim() !== '')
    .map(([id, v]) => ({ field_definition_id: id, value: String(v) }));
  if (records.length === 0) return { saved: true, error: '' };
  const prefix = `${noun} created, but the custom fields were not saved: `;
  try {
    const answer = await write(records);
    if (answer.ok) return { saved: true, error: '' };
    return { saved: false, error: prefix + (messageOf(answer.body) ?? String(answer.status)) };
  } catch (error) {
    return { saved: false, error: prefix + (error instanceof Error ? error.message : String(error)) };
  }
}
