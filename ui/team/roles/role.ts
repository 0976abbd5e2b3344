// Role and permission records, the captions of the permission catalogue and
// the grouping and selection rules of the permission editor.
import { anyText, dataOf, listItems } from '../../session';

export interface Role {
  id: string;
  name: string;
  description: string;
}

export interface Permission {
  id: string;
  resource: string;
  action: string;
}

/** Resources the interface knows, in the edit screen's order. */
export const KNOWN_RESOURCES: ReadonlyArray<{ resource: string; caption: string; openable: boolean }> = [
  { resource: 'dashboard', caption: 'Dashboard', openable: true },
  { resource: 'ticket', caption: 'Tickets', openable: true },
  { resource: 'ticket_status', caption: 'Ticket Status', openable: true },
  { resource: 'sla_policy', caption: 'SLA Policies', openable: true },
  { resource: 'contact', caption: 'Contacts', openable: true },
  { resource: 'agent', caption: 'Agents', openable: true },
  { resource: 'role', caption: 'Roles', openable: true },
  { resource: 'organization', caption: 'Settings', openable: false },
  { resource: 'insights', caption: 'Insights', openable: false },
  { resource: 'report', caption: 'Reports', openable: false },
];

/** Never shown in the editor. */
export const HIDDEN_RESOURCE = 'chat';

const ACTION_CAPTIONS: Record<string, string> = { create: 'Create', read: 'View', update: 'Edit', delete: 'Delete' };

export function resourceCaption(resource: string): string {
  return KNOWN_RESOURCES.find((k) => k.resource === resource)?.caption ?? resource;
}

export function actionCaption(action: string): string {
  return ACTION_CAPTIONS[action] ?? action;
}

/** A permission's caption: "View Contacts". */
export function permissionCaption(p: Permission): string {
  return `${actionCaption(p.action)} ${resourceCaption(p.resource)}`;
}

export interface PermissionGroup {
  resource: string;
  caption: string;
  openable: boolean;
  permissions: Permission[];
}

/**
 * The catalogue grouped by resource, `chat` left out. In catalogue order the
 * groups follow their first appearance; in known order the captioned ones come
 * as in the table and the others after them, alphabetically.
 */
export function groupCatalogue(catalogue: readonly Permission[], order: 'catalogue' | 'known'): PermissionGroup[] {
  const groups = new Map<string, PermissionGroup>();
  for (const p of catalogue) {
    if (p.resource === HIDDEN_RESOURCE) continue;
    let g = groups.get(p.resource);
    if (!g) {
      const known = KNOWN_RESOURCES.find((k) => k.resource === p.resource);
      g = { resource: p.resource, caption: known?.caption ?? p.resource, openable: known?.openable ?? true, permissions: [] };
      groups.set(p.resource, g);
    }
    g.permissions.push(p);
  }
  const list = [...groups.values()];
  if (order === 'catalogue') return list;
  const rank = (r: string) => {
    const i = KNOWN_RESOURCES.findIndex((k) => k.resource === r);
    return i === -1 ? KNOWN_RESOURCES.length : i;
  };
  return list.sort((a, b) => rank(a.resource) - rank(b.resource) || (rank(a.resource) === KNOWN_RESOURCES.length ? a.resource.localeCompare(b.resource) : 0));
}

export function groupSelected(group: PermissionGroup, selection: ReadonlySet<string>): number {
  return group.permissions.filter((p) => selection.has(p.id)).length;
}

export function groupAllSelected(group: PermissionGroup, selection: ReadonlySet<string>): boolean {
  return group.permissions.length > 0 && group.permissions.every((p) => selection.has(p.id));
}

/** The selection with the whole group switched on or off. */
export function setGroup(selection: ReadonlySet<string>, group: PermissionGroup, on: boolean): Set<string> {
  const next = new Set(selection);
  for (const p of group.permissions) {
    if (on) next.add(p.id);
    else next.delete(p.id);
  }
  return next;
}

export function setOne(selection: ReadonlySet<string>, id: string, on: boolean): Set<string> {
  const next = new Set(selection);
  if (on) next.add(id);
  else next.delete(id);
  return next;
}

export function readRole(raw: unknown): Role | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  if (r.id === undefined || r.id === null) return null;
  return { id: anyText(r.id), name: anyText(r.name), description: anyText(r.description) };
}

export function readPermission(raw: unknown): Permission | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  if (r.id === undefined || r.id === null) return null;
  return { id: anyText(r.id), resource: anyText(r.resource), action: anyText(r.action) };
}

/** The catalogue answer: `data` is the list. */
export function readCatalogue(body: unknown): Permission[] {
  return listItems(body)
    .map(readPermission)
    .filter((p): p is Permission => p !== null);
}

/** The ids of a role's permissions answer (`data.permissions`). */
export function readRolePermissionIds(body: unknown): string[] {
  const data = dataOf<Record<string, unknown>>(body);
  const list = data && Array.isArray(data.permissions) ? data.permissions : [];
  return list
    .map(readPermission)
    .filter((p): p is Permission => p !== null)
    .map((p) => p.id);
}

/** The first letter of the name, upper-cased; "?" without a name. */
export function roleInitial(name: string): string {
  return name.trim().charAt(0).toUpperCase() || '?';
}

/** The catalogue's first resource shown in the editor. */
export function firstResource(catalogue: readonly Permission[]): string | undefined {
  return catalogue.find((p) => p.resource !== HIDDEN_RESOURCE)?.resource;
}
