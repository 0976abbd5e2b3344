// The attributes a new workspace starts with: the labels of e-mails, phones and
// addresses, a few tags and units, and payment terms.
import { createHash } from 'node:crypto';
import type { Store } from './store';

export const ATTRIBUTE_KINDS = ['Email', 'Phone Number', 'Address', 'Tag', 'Unit', 'Payment Terms'] as const;
export const ENTRY_TYPES = ['Default', 'Custom'] as const;
export const ENTRY_STATUSES = ['Active', 'Inactive'] as const;

export const DEFAULT_ATTRIBUTES: [number, string[]][] = [
  [0, ['Work', 'Personal', 'Billing']],
  [1, ['Mobile', 'Work', 'Home']],
  [2, ['Work', 'Home', 'Billing', 'Shipping']],
  [3, ['VIP', 'Partner', 'Reseller']],
  [4, ['Hours', 'Licences']],
  [5, ['Net 15', 'Net 30', 'Due on receipt']],
];

/** An id derived from the workspace, kind and name, so seeded data stays the same run after run. */
function stableId(orgId: string, kind: number, name: string): string {
  const h = createHash('sha256').update(`${orgId}:${kind}:${name}`).digest('hex');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-4${h.slice(13, 16)}-a${h.slice(17, 20)}-${h.slice(20, 32)}`;
}

export function insertDefaultAttributes(store: Store, orgId: string, createdBy: string, now: number): void {
  let n = 0;
  for (const [kind, names] of DEFAULT_ATTRIBUTES)
    for (const name of names)
      store.run(
        'INSERT INTO attributes (id, org_id, attribute_type, name, entry_type, entry_status, created_by, created_at) VALUES (?, ?, ?, ?, 0, 0, ?, ?)',
        stableId(orgId, kind, name),
        orgId,
        kind,
        name,
        createdBy,
        now + n++,
      );
}
