import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, directory, orgToken, signIn, start } from './helpers';

let s: DevServer;
let token: string;
let nw: { id: string; server_url: string };
let ticketId: string;
let contactId: string;
let customerId: string;

const api = (path: string, o: Parameters<typeof call>[1] = {}) =>
  call(`${nw.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${nw.id}`, { token, ...o });

const define = async (body: Record<string, unknown>) => {
  const r = await api('/api/custom-fields', { method: 'POST', body: { placeholder: '', is_required: false, options: [], ...body } });
  expect(r.status, JSON.stringify(r.body)).toBe(201);
  return r.body.data as { id: string; options: { label: string; value: string; color: string; is_active: boolean }[]; entry_status: number };
};

beforeAll(async () => {
  s = await start();
  const t = await signIn(s);
  nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
  token = await orgToken(nw.server_url, nw.id, t.access);
  ticketId = (await api('/api/tickets?page=1&limit=1&filter_type=all')).body.data.items[0].id;
  contactId = (await api('/api/contacts?types=0&limit=1')).body.data.items[0].id;
  customerId = (await api('/api/contacts?types=1&limit=1')).body.data.items[0].id;
});
afterAll(() => s.close());

describe('definitions', () => {
  it('lists per entity type, switches activation, and lists only active ones as active', async () => {
    const seeded = ((await api('/api/custom-fields?entity_type=contact')).body.data as { id: string }[]).map((d) => d.id);
    const a = await define({ name: 'plan', label: 'Plan', field_type: 'text', entity_type: 'contact' });
    const b = await define({ name: 'tier', label: 'Tier', field_type: 'text', entity_type: 'contact' });
    await define({ name: 'plan', label: 'Plan', field_type: 'text', entity_type: 'organization' });
    expect(a.entry_status).toBe(1);
    expect((await api(`/api/custom-fields/${b.id}/toggle-active`, { method: 'PUT' })).body.data.entry_status).toBe(0);
    const all = (await api('/api/custom-fields?entity_type=contact')).body.data as { id: string }[];
    const active = (await api('/api/custom-fields/active?entity_type=contact')).body.data as { id: string }[];
    expect(all.map((d) => d.id)).toEqual([...seeded, a.id, b.id]);
    expect(active.map((d) => d.id)).toEqual([...seeded, a.id]);
  });

  it('keeps options only for choice types and fills in values and colours', async () => {
    const d = await define({
      name: 'priority_level',
      label: 'Priority',
      field_type: 'select',
      entity_type: 'ticket',
      options: [{ label: 'High   Priority', color: '#ff0000', is_active: true }, 'Low'],
    });
    expect(d.options).toEqual([
      { label: 'High   Priority', value: 'high_priority', color: '#ff0000', is_active: true },
      { label: 'Low', value: 'low', color: '#6b7280', is_active: true },
    ]);
    const changed = await api(`/api/custom-fields/${d.id}`, {
      method: 'PUT',
      body: {
        name: 'priority_level',
        label: 'Priority',
        field_type: 'text',
        entity_type: 'ticket',
        placeholder: '',
        is_required: false,
        options: [{ label: 'x' }],
      },
    });
    expect(changed.body.data.options).toEqual([]);
  });

  it.each([
    ['an unknown type', { name: 'a1', label: 'A', field_type: 'colour', entity_type: 'ticket' }, 400],
    ['an unknown entity', { name: 'a2', label: 'A', field_type: 'text', entity_type: 'invoice' }, 400],
    ['a blank label', { name: 'a3', label: ' ', field_type: 'text', entity_type: 'ticket' }, 400],
    ['a bad colour', { name: 'a4', label: 'A', field_type: 'select', entity_type: 'ticket', options: [{ label: 'x', color: 'red' }] }, 400],
    ['two options with one value', { name: 'a5', label: 'A', field_type: 'radio', entity_type: 'ticket', options: ['Big  one', 'big one'] }, 400],
    ['a taken name', { name: 'plan', label: 'Plan', field_type: 'text', entity_type: 'contact' }, 409],
  ])('refuses %s', async (_, body, status) => {
    const r = await api('/api/custom-fields', { method: 'POST', body });
    expect(r.status).toBe(status);
    expect(r.body.message).toBeTruthy();
  });

  it('needs entity_type to list', async () => {
    expect((await api('/api/custom-fields')).status).toBe(400);
  });
});

describe('values', () => {
  it('checks each value against its type', async () => {
    const types: [string, Record<string, unknown>, string[], string[]][] = [
      ['number', {}, ['42', '-3.5'], ['4x', '1,5']],
      ['decimal', {}, ['0.25'], ['abc']],
      ['date', {}, ['2025-02-28'], ['2025-02-30', '28/02/2025']],
      ['datetime', {}, ['2025-02-28T09:30'], ['2025-02-28 09:30']],
      ['checkbox', {}, ['true', 'false'], ['yes']],
      ['select', { options: ['Red', 'Blue'] }, ['red'], ['green', 'Red']],
      ['radio', { options: ['Red', 'Blue'] }, ['blue'], ['red,blue']],
      ['multi_select', { options: ['Red', 'Blue'] }, ['blue,red', 'red'], ['red,red', 'red,green']],
      ['email', {}, ['a@b.test'], ['a@b']],
      ['url', {}, ['https://example.test/x'], ['javascript:alert(1)', 'example']],
      ['phone', {}, ['+44 20 7946 0000'], ['call me']],
      ['text', {}, ['anything, really'], []],
      ['multi_line', {}, ['two\nlines'], []],
    ];
    for (const [field_type, extra, good, bad] of types) {
      const d = await define({ name: `v_${field_type}`, label: `V ${field_type}`, field_type, entity_type: 'ticket', ...extra });
      for (const value of good) {
        const r = await api(`/api/custom-field-values/ticket/${ticketId}`, { method: 'PUT', body: [{ field_definition_id: d.id, value }] });
        expect(r.status, `${field_type} ${value}`).toBe(200);
        expect(r.body.data).toContainEqual({ field_definition_id: d.id, value });
      }
      for (const value of bad) {
        const r = await api(`/api/custom-field-values/ticket/${ticketId}`, { method: 'PUT', body: [{ field_definition_id: d.id, value }] });
        expect(r.status, `${field_type} ${value}`).toBe(400);
        expect(r.body.message).toContain(`V ${field_type}`);
      }
    }
  });

  it('writes all or nothing, clears a field with an empty value, and reads back', async () => {
    const n = await define({ name: 'seats', label: 'Seats', field_type: 'number', entity_type: 'contact' });
    const t = await define({ name: 'nick', label: 'Nick', field_type: 'text', entity_type: 'contact' });
    const path = `/api/custom-field-values/contact/${contactId}`;
    // The demo contact may carry seeded values; they stay as they are.
    const seeded = (await api(path)).body.data as { field_definition_id: string }[];
    const mine = async () =>
      ((await api(path)).body.data as { field_definition_id: string }[]).filter((v) => !seeded.some((x) => x.field_definition_id === v.field_definition_id));
    const bad = await api(path, {
      method: 'PUT',
      body: [
        { field_definition_id: t.id, value: 'ok' },
        { field_definition_id: n.id, value: 'many' },
      ],
    });
    expect(bad.status).toBe(400);
    expect((await api(path)).body.data).toEqual(seeded);
    await api(path, {
      method: 'PUT',
      body: [
        { field_definition_id: t.id, value: 'Al' },
        { field_definition_id: n.id, value: '3' },
      ],
    });
    await api(path, { method: 'PUT', body: [{ field_definition_id: n.id, value: '' }] });
    expect(await mine()).toEqual([{ field_definition_id: t.id, value: 'Al' }]);
    expect((await api(path)).body.data).toEqual(expect.arrayContaining(seeded));
  });

  it.each([
    ['a field of another entity type', 'organization', () => customerId, 400],
    ['a record that is not an organization', 'organization', () => contactId, 404],
    ['an unknown entity type', 'invoice', () => contactId, 400],
  ])('refuses %s', async (_, entity, id, status) => {
    const contactField = ((await api('/api/custom-fields?entity_type=contact')).body.data as { id: string }[])[0];
    const r = await api(`/api/custom-field-values/${entity}/${id()}`, { method: 'PUT', body: [{ field_definition_id: contactField.id, value: 'x' }] });
    expect(r.status).toBe(status);
  });

  it("shows a ticket's values with the field's label and a choice's label and colour", async () => {
    const area = await define({
      name: 'area_shown',
      label: 'Area',
      field_type: 'select',
      entity_type: 'ticket',
      options: [{ label: 'Billing Desk', color: '#0d9488', is_active: true }, 'Other'],
    });
    const ref = await define({ name: 'ref_shown', label: 'Reference', field_type: 'text', entity_type: 'ticket' });
    const put = await api(`/api/custom-field-values/ticket/${ticketId}`, {
      method: 'PUT',
      body: [
        { field_definition_id: area.id, value: 'billing_desk' },
        { field_definition_id: ref.id, value: 'R-7' },
      ],
    });
    expect(put.status, JSON.stringify(put.body)).toBe(200);
    const shown = (await api(`/api/tickets/${ticketId}`)).body.data.custom_field_values as Record<string, string>[];
    expect(shown).toEqual(
      expect.arrayContaining([
        { field_definition_id: area.id, field_label: 'Area', value: 'billing_desk', display_value: 'Billing Desk', display_color: '#0d9488' },
        { field_definition_id: ref.id, field_label: 'Reference', value: 'R-7', display_value: 'R-7', display_color: '' },
      ]),
    );
  });

  it('refuses a body that is not a list of value records', async () => {
    const path = `/api/custom-field-values/ticket/${ticketId}`;
    expect((await api(path, { method: 'PUT', body: { field_definition_id: 'x', value: 'y' } })).status).toBe(400);
    expect((await api(path, { method: 'PUT', body: [{ field_definition_id: 'not-a-uuid', value: 'y' }] })).status).toBe(400);
    expect((await api(path, { method: 'PUT', body: [{ field_definition_id: ticketId, value: 5 }] })).status).toBe(400);
  });

  it('drops the values of a deleted definition', async () => {
    const d = await define({ name: 'gone', label: 'Gone', field_type: 'text', entity_type: 'ticket' });
    const path = `/api/custom-field-values/ticket/${ticketId}`;
    await api(path, { method: 'PUT', body: [{ field_definition_id: d.id, value: 'soon gone' }] });
    expect((await api(`/api/custom-fields/${d.id}`, { method: 'DELETE' })).status).toBe(200);
    expect(((await api(path)).body.data as { field_definition_id: string }[]).some((v) => v.field_definition_id === d.id)).toBe(false);
    const ticket = (await api(`/api/tickets/${ticketId}`)).body.data;
    expect(ticket.custom_field_values.some((v: { field_definition_id: string }) => v.field_definition_id === d.id)).toBe(false);
  });
});
