import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { formatDuration, slaChip } from './slaClock';
import { statusFamily, systemStatusColor } from './statusColors';
import { CustomFieldChips } from './CustomFieldChips';
import { normalizeTicket } from './ticket';

describe('formatDuration', () => {
  it.each([
    [45, '45m'],
    [60, '60m'],
    [90, '1.5h'],
    [120, '2h'],
    [210, '3.5h'],
    [100, '1.7h'],
  ])('%i minutes read %s', (m, text) => expect(formatDuration(m)).toBe(text));
});

describe('slaChip', () => {
  const base = { sla_policy_name: 'Gold' };

  it('reads 30m over for 90 elapsed against 60 and 3.5h left for 30 against 240', () => {
    expect(slaChip({ ...base, sla_resolution_status: 'breached', sla_resolution_elapsed_minutes: 90, sla_resolution_target_minutes: 60 })).toEqual({
      tone: 'breached',
      tableText: 'SLA Gold • 30m over',
      cardText: 'SLA 30m over',
    });
    expect(slaChip({ ...base, sla_resolution_status: 'running', sla_resolution_elapsed_minutes: 30, sla_resolution_target_minutes: 240 })).toEqual({
      tone: 'running',
      tableText: 'SLA Gold • 3.5h left',
      cardText: 'SLA 3.5h left',
    });
  });

  it('falls back to Breached / Running without usable numbers and never goes below 0', () => {
    expect(slaChip({ ...base, sla_resolution_status: 'breached', sla_resolution_target_minutes: 0, sla_resolution_elapsed_minutes: 5 })?.tableText).toBe(
      'SLA Gold • Breached',
    );
    expect(slaChip({ ...base, sla_resolution_status: 'running' })?.cardText).toBe('SLA running');
    expect(slaChip({ ...base, sla_resolution_status: 'running', sla_resolution_elapsed_minutes: 300, sla_resolution_target_minutes: 240 })?.cardText).toBe(
      'SLA 0m left',
    );
  });

  it.each([
    [{ sla_resolution_status: 'breached' }],
    [{ ...base, sla_resolution_status: 'met' }],
    [{ ...base, sla_resolution_status: 'na' }],
    [{ ...base }],
    [{ ...base, sla_resolution_status: 'breached', sla_resolution_reached_at: '2024-01-01T00:00:00Z' }],
  ])('shows no chip for %o', (t) => expect(slaChip(t)).toBeNull());
});

describe('status colours', () => {
  it.each([
    ['Resolved', 'resolved'],
    ['new', 'open'],
    ['Reopened', 'open'],
    ['In Review', 'active'],
    ['Waiting on vendor', 'active'],
    ['Closed', 'closed'],
    ['Archived', 'other'],
  ])('%s is in the %s family', (name, family) => expect(statusFamily(name)).toBe(family));

  it.each([
    ['Open', 'blue'],
    ['In Progress', 'amber'],
    ['Waiting Customer', 'purple'],
    ['Waiting for Customer', 'purple'],
    ['Resolved', 'teal'],
    ['Closed', 'green'],
    ['Other', 'gray'],
  ])('system state %s is %s', (name, color) => expect(systemStatusColor(name)).toBe(color));
});

describe('CustomFieldChips', () => {
  it('draws chips only for values with a display value, as text', () => {
    const t = normalizeTicket({
      custom_field_values: [
        { field_definition_id: 'a', field_label: 'Tier', value: 'gold', display_value: '<b>Gold</b>', display_color: '#ff0000' },
        { field_definition_id: 'b', field_label: 'Empty', value: '' },
      ],
    });
    render(<CustomFieldChips values={t.custom_field_values} />);
    const items = screen.getAllByRole('listitem');
    expect(items).toHaveLength(1);
    expect(items[0].textContent).toBe('Tier:<b>Gold</b>');
    expect(items[0].style.backgroundColor).toBe('rgba(255, 0, 0, 0.125)');
  });
});
