// Optional list conditions beside the filter. Empty values are never sent so
// the server only sees the conditions the user actually set.

/** Custom field types compared exactly; every other type matches by substring. */
const EXACT_FIELD_TYPES = new Set(['select', 'radio', 'checkbox', 'number', 'date', 'datetime']);

export type CustomFieldOp = 'eq' | 'ilike';

export interface CustomFieldConditionRow {
  field_definition_id?: string | null;
  value?: string | null;
  /** The definition's `field_type`; decides how the value is compared. */
  field_type?: string | null;
}

export interface CustomFieldFilter {
  field_definition_id: string;
  value: string;
  op: CustomFieldOp;
}

export function customFieldOp(fieldType: string | null | undefined): CustomFieldOp {
  return fieldType && EXACT_FIELD_TYPES.has(fieldType) ? 'eq' : 'ilike';
}

/** One filter per row that names a field and carries a non-blank value. */
export function customFieldFilters(rows: readonly CustomFieldConditionRow[] | undefined): CustomFieldFilter[] {
  const out: CustomFieldFilter[] = [];
  for (const row of rows ?? []) {
    const id = row.field_definition_id?.trim();
    const value = row.value?.trim();
    if (!id || !value) continue;
    out.push({ field_definition_id: id, value, op: customFieldOp(row.field_type) });
  }
  return out;
}

/** The `cf_filters` parameter, or "" when no row qualifies (and nothing is sent). */
export function encodeCfFilters(rows: readonly CustomFieldConditionRow[] | undefined): string {
  const filters = customFieldFilters(rows);
  return filters.length ? JSON.stringify(filters) : '';
}

export interface AdvancedConditions {
  sla_policy_id?: string | null;
  ticket_status_ids?: readonly string[] | string | null;
  assigned_agent_id?: string | null;
  system_status?: readonly (number | string)[] | string | null;
  /** `any` selects tickets whose clocks run out within `sla_nearing_minutes`. */
  sla_nearing?: string | null;
  sla_nearing_minutes?: number | string | null;
  cf_rows?: readonly CustomFieldConditionRow[] | null;
  /** The "My SLA breaches" checkbox. */
  my_sla_breaches?: boolean;
  /** The URL's `sla_breached`; `all` asks for every breached ticket. */
  sla_breached?: string | null;
}

function joined(value: readonly (string | number)[] | string | null | undefined): string {
  if (value == null) return '';
  if (typeof value === 'string') return value.trim();
  return value
    .map((v) => String(v).trim())
    .filter((v) => v !== '')
    .join(',');
}

function setIfPresent(params: URLSearchParams, key: string, value: string | null | undefined): void {
  const v = value?.trim();
  if (v) params.set(key, v);
}

export const DEFAULT_SLA_NEARING_MINUTES = 60;

/** The advanced conditions as query parameters, empty ones left out. */
export function advancedParams(conditions: AdvancedConditions | undefined): URLSearchParams {
  const params = new URLSearchParams();
  if (!conditions) return params;
  setIfPresent(params, 'sla_policy_id', conditions.sla_policy_id);
  setIfPresent(params, 'ticket_status_ids', joined(conditions.ticket_status_ids));
  setIfPresent(params, 'assigned_agent_id', conditions.assigned_agent_id);
  setIfPresent(params, 'system_status', joined(conditions.system_status));
  const nearing = conditions.sla_nearing?.trim();
  if (nearing) {
    params.set('sla_nearing', nearing);
    const minutes = Number(conditions.sla_nearing_minutes);
    const ok = conditions.sla_nearing_minutes != null && String(conditions.sla_nearing_minutes).trim() !== '' && Number.isFinite(minutes) && minutes > 0;
    params.set('sla_nearing_minutes', String(ok ? minutes : DEFAULT_SLA_NEARING_MINUTES));
  }
  setIfPresent(params, 'cf_filters', encodeCfFilters(conditions.cf_rows ?? undefined));
  if (conditions.my_sla_breaches) {
    params.set('participant_only', 'true');
    params.set('sla_breached', 'any');
  } else if (conditions.sla_breached?.trim() === 'all') {
    params.set('sla_breached', 'any');
  }
  return params;
}

/** Query text for either the conditions object or ready-made parameters, empty values dropped. */
export function advancedQuery(params: AdvancedConditions | URLSearchParams | undefined): string {
  if (params instanceof URLSearchParams) {
    const clean = new URLSearchParams();
    params.forEach((value, key) => {
      if (value.trim() !== '') clean.append(key, value);
    });
    return clean.toString();
  }
  return advancedParams(params).toString();
}
