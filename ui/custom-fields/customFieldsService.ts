// The custom-field family: definitions per entity type, and the values of a record.
// Every screen that reads or writes custom fields goes through it.
import { messageOf, readAnswer, tenantRequest, type RequestOptions, type TenantAnswer } from '../session';
import { filledRecords, readDefinitions, readValues, type EntityType, type FieldDefinition, type FieldValue, type FieldValues } from './customField';

const one = (id: string) => `/api/custom-fields/${encodeURIComponent(id)}`;
const record = (entity: EntityType, id: string) => `/api/custom-field-values/${entity}/${encodeURIComponent(id)}`;

export const customFields = {
  list: (nick: string, entity: EntityType, o: RequestOptions = {}) =>
    readAnswer(tenantRequest(nick, '/api/custom-fields', { ...o, query: { entity_type: entity } }), readDefinitions),
  active: (nick: string, entity: EntityType, o: RequestOptions = {}) =>
    readAnswer(tenantRequest(nick, '/api/custom-fields/active', { ...o, query: { entity_type: entity } }), readDefinitions),
  /** The active definitions, read; none when the server refuses. A failed request rejects. */
  activeDefinitions: async (nick: string, entity: EntityType, o: RequestOptions = {}): Promise<FieldDefinition[]> => {
    const answer = await customFields.active(nick, entity, o);
    return answer.success ? answer.value : [];
  },
  create: (nick: string, body: unknown, o: RequestOptions = {}) => tenantRequest(nick, '/api/custom-fields', { ...o, method: 'POST', body }),
  change: (nick: string, id: string, body: unknown, o: RequestOptions = {}) => tenantRequest(nick, one(id), { ...o, method: 'PUT', body }),
  remove: (nick: string, id: string, o: RequestOptions = {}) => tenantRequest(nick, one(id), { ...o, method: 'DELETE' }),
  toggleActive: (nick: string, id: string, o: RequestOptions = {}) => tenantRequest(nick, `${one(id)}/toggle-active`, { ...o, method: 'PUT' }),
  values: (nick: string, entity: EntityType, id: string, o: RequestOptions = {}) => readAnswer(tenantRequest(nick, record(entity, id), o), readValues),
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
  const records = filledRecords(values);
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
