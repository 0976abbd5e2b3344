// What only customer organizations have: a logo kept in the object store, and
// the imports from the two outside products (the accounting one and the
// bookkeeping one), which devserver plays with a small fixed catalogue each.
import { newId } from '../auth/crypto';
import { displayName } from '../auth/tokens';
import type { Ctx } from '../context';
import { notFound, ok } from '../http/envelope';
import { readMultipart } from '../http/multipart';
import type { Request, Router } from '../http/router';
import { uuid, validateParam } from '../http/validate';
import { dropLogo, logoAddress, storeLogo } from '../storage/logos';
import { caller, type Caller } from './caller';
import { nextContactCode, type ContactRow } from './contacts';

interface CatalogueEntry {
  ref: string;
  name: string;
  email: string;
  phone: string;
  city: string;
}

/** The records each outside product holds; `ref` is the product's own id of the record. */
export const IMPORT_CATALOGUES: Record<'erp' | 'books', CatalogueEntry[]> = {
  erp: [
    { ref: 'erp:C-1001', name: 'Alderbank Foods', email: 'accounts@alderbank.example', phone: '+44 20 7946 0101', city: 'Leeds' },
    { ref: 'erp:C-1002', name: 'Brightwater Clinics', email: 'office@brightwater.example', phone: '+44 20 7946 0102', city: 'Bristol' },
    { ref: 'erp:C-1003', name: 'Copperline Freight', email: 'billing@copperline.example', phone: '+44 20 7946 0103', city: 'Hull' },
  ],
  books: [
    { ref: 'books:88-204', name: 'Dunmore Studio', email: 'hello@dunmore.example', phone: '+44 20 7946 0201', city: 'York' },
    { ref: 'books:88-205', name: 'Elmstead Partners', email: 'team@elmstead.example', phone: '+44 20 7946 0202', city: 'Bath' },
  ],
};

/** Creates the catalogue's records not yet imported into the workspace; answers how many were created and skipped. */
export function importCatalogue(ctx: Ctx, c: Caller, source: keyof typeof IMPORT_CATALOGUES) {
  return ctx.store.tx(() => {
    let createdCount = 0;
    let skipped = 0;
    for (const e of IMPORT_CATALOGUES[source]) {
      if (ctx.store.get('SELECT 1 FROM contacts WHERE org_id = ? AND external_ref = ?', c.org.id, e.ref)) {
        skipped++;
        continue;
      }
      const now = ctx.clock.now();
      ctx.store.run(
        `INSERT INTO contacts (id, org_id, type, code, title, first_name, last_name, display_name, company_name, entry_status, customer_id,
           emails, phone_numbers, addresses, primary_email, primary_phone, created_by, created_at, updated_at, external_ref)
         VALUES (?, ?, 1, ?, '', '', '', ?, ?, 0, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
        newId(),
        c.org.id,
        nextContactCode(ctx, c.org.id, 1),
        e.name,
        e.name,
        JSON.stringify([{ email: e.email, is_primary: true, attribute_label: 'Work' }]),
        JSON.stringify([{ number: e.phone, is_primary: true, attribute_label: 'Office' }]),
        JSON.stringify([
          { line1: '', line2: '', city: e.city, region: '', postal_code: '', latitude: '', longitude: '', is_primary: true, attribute_label: 'Office' },
        ]),
        e.email,
        e.phone,
        displayName(c.user),
        now,
        now,
        e.ref,
      );
      createdCount++;
    }
    return { created: createdCount, skipped };
  });
}

export function registerCustomerOrgs(ctx: Ctx, r: Router, tenant: number): void {
  const customer = (req: Request, c: Caller): ContactRow => {
    const id = validateParam(req.params.id, uuid(), 'contact id');
    const row = ctx.store.get<ContactRow>('SELECT * FROM contacts WHERE id = ? AND org_id = ?', id, c.org.id);
    if (!row) throw notFound('Contact not found');
    return row;
  };

  r.post('/api/contacts/:id/logo', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('contact', 'update');
    const row = customer(req, c);
    const key = storeLogo(ctx, `orgs/${c.org.id}/contacts/${row.id}/logo-`, readMultipart(req), 'logo');
    ctx.store.run("UPDATE contacts SET logo_key = ?, logo_url = '', updated_at = ? WHERE id = ?", key, ctx.clock.now(), row.id);
    dropLogo(ctx, row.logo_key);
    return ok({ logo_url: logoAddress(ctx, tenant, key, '') }, 'Logo updated');
  });

  r.delete('/api/contacts/:id/logo', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('contact', 'update');
    const row = customer(req, c);
    ctx.store.run("UPDATE contacts SET logo_key = NULL, logo_url = '', updated_at = ? WHERE id = ?", ctx.clock.now(), row.id);
    dropLogo(ctx, row.logo_key);
    return ok({ logo_url: '' }, 'Logo removed');
  });

  const sync = (source: keyof typeof IMPORT_CATALOGUES) => (req: Request) => {
    const c = caller(ctx, tenant, req);
    c.need('contact', 'create');
    const result = importCatalogue(ctx, c, source);
    return ok(result, `Imported ${result.created}, skipped ${result.skipped} already imported`);
  };
  r.post('/api/erp/sync/contacts', sync('erp'));
  r.post('/api/erp/sync/zq-contacts', sync('books'));
}
