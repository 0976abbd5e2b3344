import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { formatPhone } from '../src/tenant/phones';
import { call, orgCall, startAsDemo, type Org } from './helpers';

let s: DevServer;
let token: string; // demo owns northwind
let hbToken: string; // demo is an agent in harbor
let nw: Org;
let hb: Org;
const api = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, token, path, o);

beforeAll(async () => {
  ({ s, nw, hb, nwToken: token, hbToken } = await startAsDemo());
});
afterAll(() => s.close());

async function labels(kind: number): Promise<{ id: string; name: string }[]> {
  const r = await api(`/api/attribute/type?type=${kind}`);
  expect(r.status).toBe(200);
  return r.body.data;
}

async function countries(): Promise<any[]> {
  return (await api('/api/country/address_phone_filter')).body.data;
}

const uk = async () => (await countries()).find((c) => c.iso === 'GB');

describe('attributes', () => {
  it('offers each workspace its own labels of a kind, defaults first', async () => {
    expect((await labels(1)).map((a) => a.name)).toEqual(['Mobile', 'Work', 'Home']);
    expect((await labels(5)).map((a) => a.name)).toEqual(['Net 15', 'Net 30', 'Due on receipt']);
    const other = await orgCall(hb, hbToken, '/api/attribute/type?type=1');
    expect(other.body.data.map((a: any) => a.name)).toEqual(['Mobile', 'Work', 'Home']);
    expect(other.body.data[0].id).not.toBe((await labels(1))[0].id);
  });

  it('lists the kinds asked for, one types pair each, with captions and pages', async () => {
    const r = await api('/api/attribute/list?types=0&types=1&page=1&limit=4');
    expect(r.status).toBe(200);
    expect(r.body.data.pagination).toMatchObject({ total: 6, totalPages: 2 });
    expect(new Set(r.body.data.items.map((a: any) => a.attribute_type))).toEqual(new Set(['Email', 'Phone Number']));
    expect(r.body.data.items[0]).toMatchObject({ entry_type: 'Default', entry_status: 'Active' });
    expect((await api('/api/attribute/list?page=1&limit=100')).body.data.pagination.total).toBe(18);
  });

  it('creates, changes and deletes an attribute, and refuses bad ones with a message per field', async () => {
    const made = await api('/api/attribute', {
      method: 'POST',
      body: { name: '  Gold ', description: 'Top tier', attribute_type: 3, entry_type: 1, entry_status: 0 },
    });
    expect(made.status).toBe(201);
    expect(made.body.data).toMatchObject({ name: 'Gold', attribute_type: 'Tag', entry_type: 'Custom', entry_status: 'Active' });
    const id = made.body.data.id;
    const dup = await api('/api/attribute', { method: 'POST', body: { name: 'gold', attribute_type: 3, entry_type: 1, entry_status: 0 } });
    expect(dup.status).toBe(409);

    const changed = await api(`/api/attribute?id=${id}&attribute_type=1`, {
      method: 'PUT',
      body: { name: 'Satellite', description: '', attribute_type: 1, entry_type: 1, entry_status: 0 },
    });
    expect(changed.status).toBe(200);
    expect((await labels(1)).map((a) => a.name)).toContain('Satellite');

    const bad = await api('/api/attribute', { method: 'POST', body: { name: ' ', attribute_type: 9, entry_type: 2, entry_status: 'x' } });
    expect(bad.status).toBe(400);
    expect(Object.keys(bad.body.fields).sort()).toEqual(['attribute_type', 'entry_status', 'entry_type', 'name']);

    expect((await api(`/api/attribute?id=${id}&attribute_type=3`, { method: 'DELETE' })).status).toBe(404); // it is a phone label now
    expect((await api(`/api/attribute?id=${id}&attribute_type=1`, { method: 'DELETE' })).status).toBe(200);
    expect((await labels(1)).map((a) => a.name)).not.toContain('Satellite');
  });

  it('leaves the settings list and changes to those who may manage the organization', async () => {
    // demo is a plain agent in harbor: labels for the forms, but not the settings list.
    expect((await orgCall(hb, hbToken, '/api/attribute/list?page=1&limit=10')).status).toBe(403);
    const r = await orgCall(hb, hbToken, '/api/attribute', { method: 'POST', body: { name: 'X', attribute_type: 3, entry_type: 1, entry_status: 0 } });
    expect(r.status).toBe(403);
  });
});

describe('countries and phone formatting', () => {
  it('gives each country its dialling prefix and address captions', async () => {
    const list = await countries();
    expect(list.find((c) => c.iso === 'US')).toMatchObject({ phone_number_code: '+1', region_label: 'State', postal_label: 'ZIP code' });
    expect(list.find((c) => c.iso === 'IN')).toMatchObject({ phone_number_code: '+91', region_label: 'State', postal_label: 'PIN code' });
    expect(list.find((c) => c.iso === 'DE')).toMatchObject({ region_label: 'Region (optional)', postal_label: 'Postal code' });
  });

  it.each([
    ['GB', '07700900123', '+44 7700 900123'],
    ['GB', '+44 (0)7700-900123', null],
    ['GB', '+447700900123', '+44 7700 900123'],
    ['GB', '00447700900123', '+44 7700 900123'],
    ['IN', '+919847012345', '+91 98470 12345'],
    ['US', '(202) 555-0100', '+1 202 555 0100'],
    ['IN', '+91', null],
    ['IN', '+449847012345', null],
    ['US', '202-555-010x', null],
  ])('%s %s formats as %s', (iso, input, expected) => {
    const c = { GB: ['United Kingdom', 10, '+44'], IN: ['India', 10, '+91'], US: ['United States', 10, '+1'] }[iso] as [string, number, string];
    const r = formatPhone({ name: c[0], iso, phone_digit_count: c[1], phone_number_code: c[2] }, input);
    expect(r.ok ? r.formatted : null).toBe(expected);
  });

  it('answers the formatted number, or a 400 with the reason', async () => {
    const gb = await uk();
    const good = await api(`/api/country/validate_phone?country_id=${gb.id}&phone_number=${encodeURIComponent('07700 900123')}`);
    expect(good.body).toMatchObject({ success: true, data: { formatted_number: '+44 7700 900123' } });
    const short = await api(`/api/country/validate_phone?country_id=${gb.id}&phone_number=123`);
    expect(short.status).toBe(400);
    expect(short.body.message).toMatch(/10 digits/);
    expect((await api('/api/country/validate_phone?country_id=nope&phone_number=123')).status).toBe(404);
  });
});

describe('contact create and update', () => {
  const DEFAULT_PHONE_ID = 'd019d7f3-c5ae-4d85-8ed1-223a6087ffea';

  async function create(extra: Record<string, unknown> = {}) {
    const gb = await uk();
    const [mobile, work] = await labels(1);
    const r = await api('/api/contacts', {
      method: 'POST',
      body: {
        title: 'Dr.',
        first_name: 'Ada',
        last_name: 'Quill',
        company_name: 'Quill Labs',
        code: '',
        display_name: '',
        type: 0,
        entry_status: 0,
        credit_limit: 0,
        default_discount_percentage: 0,
        tax_number: '',
        place_of_supply: '',
        phone_numbers: [
          { attribute_id: DEFAULT_PHONE_ID, country_id: gb.id, number: '+44 7700 900123', is_primary: false, attribute_value_id: mobile.id },
          { attribute_id: work.id, country_id: gb.id, number: '+44 20 7946 0000', is_primary: true, attribute_value_id: work.id },
        ],
        emails: [{ attribute_id: (await labels(0))[0].id, email: 'Ada@Quill.example', is_primary: true, attribute_label: 'Lab' }],
        addresses: [
          {
            attribute_id: (await labels(2))[0].id,
            line1: '1 Dock Road',
            line2: '',
            city: 'Lisbon',
            region: '',
            postal_code: '1100',
            latitude: '38.707751',
            longitude: '-9.136592',
            country_id: '',
          },
        ],
        ...extra,
      },
    });
    return r;
  }

  it('creates a record with its sub-records, the next code and the primary entries', async () => {
    const r = await create();
    expect(r.status, JSON.stringify(r.body)).toBe(201);
    const c = (await api(`/api/contacts/${r.body.data.id}`)).body.data;
    expect(c).toMatchObject({ type: 0, display_name: 'Ada Quill', email: 'ada@quill.example', phone: '+44 20 7946 0000', created_by: 'Demo User' });
    expect(c.code).toMatch(/^CONT-\d{5}$/);
    const mobile = (await labels(1))[0];
    // The well-known default id stands for the workspace's first phone label.
    expect(c.phone_numbers[0]).toMatchObject({ attribute_id: mobile.id, attribute_label: { id: mobile.id, name: 'Mobile' }, is_primary: false });
    expect(c.phone_numbers[1].attribute_label.name).toBe('Work');
    expect(c.emails[0].attribute_label).toBe('Lab');
    expect(c.addresses[0]).toMatchObject({ latitude: '38.707751', longitude: '-9.136592' });
    expect(c.addresses[0].country_id).toBeUndefined();
  });

  it('refuses bad sub-records naming every bad field, and writes nothing', async () => {
    const before = (await api('/api/contacts?types=0&page=1&limit=1')).body.data.pagination.total;
    const r = await create({
      company_name: '',
      title: 'Sir',
      emails: [{ attribute_id: (await labels(0))[0].id, email: 'not-an-address', is_primary: true }],
      phone_numbers: [
        { attribute_id: (await labels(0))[0].id, country_id: 'nope', number: 'call me', is_primary: true },
        { attribute_id: (await labels(1))[0].id, number: '123456', is_primary: true },
      ],
      addresses: [{ attribute_id: (await labels(2))[0].id, latitude: '91', longitude: 'east' }],
      payment_terms_id: (await labels(1))[0].id,
    });
    expect(r.status).toBe(400);
    expect(Object.keys(r.body.fields).sort()).toEqual([
      'addresses[0].latitude',
      'addresses[0].longitude',
      'company_name',
      'emails[0].email',
      'payment_terms_id',
      'phone_numbers',
      'phone_numbers[0].attribute_id',
      'phone_numbers[0].country_id',
      'phone_numbers[0].number',
      'title',
    ]);
    expect((await api('/api/contacts?types=0&page=1&limit=1')).body.data.pagination.total).toBe(before);
  });

  it('replaces the entries on update, so a removed row is gone, and keeps the kind it is sent', async () => {
    const id = (await create()).body.data.id;
    const c = (await api(`/api/contacts/${id}`)).body.data;
    const r = await api(`/api/contacts/${id}`, {
      method: 'PUT',
      body: { ...c, type: 2, code: c.code, phone_numbers: [{ ...c.phone_numbers[0], is_primary: true }] },
    });
    expect(r.status, JSON.stringify(r.body)).toBe(200);
    const after = (await api(`/api/contacts/${id}`)).body.data;
    expect(after.phone_numbers).toHaveLength(1);
    expect(after).toMatchObject({ type: 2, phone: '+44 7700 900123', code: c.code });
  });

  it('lets a display name made of the names follow them, and keeps one set apart', async () => {
    const id = (await create()).body.data.id;
    const c = (await api(`/api/contacts/${id}`)).body.data;
    const renamed = await api(`/api/contacts/${id}`, { method: 'PUT', body: { ...c, first_name: 'Ida' } });
    expect(renamed.body.data.display_name).toBe('Ida Quill');
    await api(`/api/contacts/${id}`, { method: 'PUT', body: { ...renamed.body.data, display_name: 'Dr Q' } });
    const kept = await api(`/api/contacts/${id}`, { method: 'PUT', body: { ...renamed.body.data, display_name: 'Dr Q', first_name: 'Ada' } });
    expect(kept.body.data.display_name).toBe('Dr Q');
  });

  it('leaves the stored record as it was when an update is refused', async () => {
    const id = (await create()).body.data.id;
    const before = (await api(`/api/contacts/${id}`)).body.data;
    const other = (await api('/api/contacts?types=0&page=1&limit=1')).body.data.items[0];
    const cases: [string, Record<string, unknown>, number][] = [
      ['bad e-mail beside a good name', { first_name: 'Changed', emails: [{ email: 'x@', is_primary: true }] }, 400],
      ['code of another record', { first_name: 'Changed', code: other.code }, 409],
    ];
    for (const [what, change, status] of cases) {
      const r = await api(`/api/contacts/${id}`, { method: 'PUT', body: { ...before, ...change } });
      expect(r.status, what).toBe(status);
      expect((await api(`/api/contacts/${id}`)).body.data, what).toEqual(before);
    }
  });
});

describe('test map tile', () => {
  it('serves one PNG tile for any tile address', async () => {
    for (const path of ['/__test__/tiles/5/23/14.png', '/__test__/tiles/0/0/0.png']) {
      const res = await fetch(`${s.authUrl}${path}`);
      expect(res.status).toBe(200);
      expect(res.headers.get('content-type')).toBe('image/png');
      expect(
        Buffer.from(await res.arrayBuffer())
          .subarray(1, 4)
          .toString(),
      ).toBe('PNG');
    }
  });
});
