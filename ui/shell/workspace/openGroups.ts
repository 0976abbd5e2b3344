/** Local-storage key of the workspace menu page's open groups. */
export const OPEN_GROUPS_KEY = 'account-open-groups';

export interface OpenGroups {
  reports: boolean;
  settings: boolean;
}

const DEFAULTS: OpenGroups = { reports: false, settings: true };

/** The stored open state; stored boolean members override the defaults. */
export function readOpenGroups(): OpenGroups {
  const groups = { ...DEFAULTS };
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(OPEN_GROUPS_KEY) ?? 'null');
    if (stored && typeof stored === 'object') {
      for (const key of ['reports', 'settings'] as const) {
        const value = (stored as Record<string, unknown>)[key];
        if (typeof value === 'boolean') groups[key] = value;
      }
    }
  } catch {
    // An unreadable entry leaves the defaults.
  }
  return groups;
}

export function writeOpenGroups(groups: OpenGroups): void {
  try {
    localStorage.setItem(OPEN_GROUPS_KEY, JSON.stringify(groups));
  } catch {
    // Storage refused: the state lasts for this page only.
  }
}
