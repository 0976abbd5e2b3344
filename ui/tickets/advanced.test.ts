import { describe, expect, it } from 'vitest';
import { advancedParams, encodeCfFilters } from './advanced';

describe('cf_filters', () => {
  it('uses eq for a select field and ilike for a text field, leaving incomplete rows out', () => {
    const encoded = encodeCfFilters([
      { field_definition_id: 'f-sel', value: ' gold ', field_type: 'select' },
      { field_definition_id: 'f-txt', value: 'acme', field_type: 'text' },
      { field_definition_id: '', value: 'orphan', field_type: 'text' },
      { field_definition_id: 'f-blank', value: '   ', field_type: 'select' },
    ]);
    expect(JSON.parse(encoded)).toEqual([
      { field_definition_id: 'f-sel', value: 'gold', op: 'eq' },
      { field_definition_id: 'f-txt', value: 'acme', op: 'ilike' },
    ]);
  });

  it.each(['radio', 'checkbox', 'number', 'date', 'datetime'])('compares %s exactly', (type) => {
    expect(JSON.parse(encodeCfFilters([{ field_definition_id: 'f', value: '1', field_type: type }]))[0].op).toBe('eq');
  });

  it('sends nothing when no row qualifies', () => {
    expect(encodeCfFilters([{ field_definition_id: 'f', value: '' }])).toBe('');
    expect(advancedParams({ cf_rows: [{ field_definition_id: 'f', value: '' }] }).has('cf_filters')).toBe(false);
  });
});

describe('advancedParams', () => {
  it('joins lists, drops empty values and pairs sla_nearing with its minutes', () => {
    const p = advancedParams({
      sla_policy_id: '',
      ticket_status_ids: ['s1', 's2'],
      assigned_agent_id: '  ',
      system_status: [0, 1, 2],
      sla_nearing: 'any',
    });
    expect(p.toString()).toBe('ticket_status_ids=s1%2Cs2&system_status=0%2C1%2C2&sla_nearing=any&sla_nearing_minutes=60');
    expect(advancedParams({ sla_nearing_minutes: 30 }).has('sla_nearing_minutes')).toBe(false);
  });

  it('maps "My SLA breaches" and the URL value all', () => {
    expect(advancedParams({ my_sla_breaches: true, sla_breached: 'all' }).toString()).toBe('participant_only=true&sla_breached=any');
    expect(advancedParams({ sla_breached: 'all' }).toString()).toBe('sla_breached=any');
    expect(advancedParams({ sla_breached: 'x' }).toString()).toBe('');
  });
});
