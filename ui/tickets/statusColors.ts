// Colours of ticket statuses. Two rules exist: lists colour by the
// organization's own status name (family), the status screens by the system
// state's label the server reports.

export type StatusFamily = 'resolved' | 'open' | 'active' | 'closed' | 'other';

export function statusFamily(name: string | null | undefined): StatusFamily {
  const n = (name ?? '').toLowerCase();
  if (n.includes('resolv')) return 'resolved';
  if (n === 'new' || n.includes('open')) return 'open';
  if (['progress', 'review', 'pending', 'waiting'].some((w) => n.includes(w))) return 'active';
  if (n.includes('clos')) return 'closed';
  return 'other';
}

export interface StatusFamilyClasses {
  dot: string;
  badge: string;
}

const FAMILY_CLASSES: Record<StatusFamily, StatusFamilyClasses> = {
  resolved: { dot: 'bg-green-500', badge: 'bg-green-50 text-green-700 border-green-200 dark:bg-green-950 dark:text-green-300 dark:border-green-800' },
  open: { dot: 'bg-violet-500', badge: 'bg-accent-soft text-accent-fg border-violet-200 dark:border-violet-800' },
  active: { dot: 'bg-amber-500', badge: 'bg-amber-50 text-amber-800 border-amber-200 dark:bg-amber-950 dark:text-amber-300 dark:border-amber-800' },
  // Closed work recedes: a blue dot on a neutral badge.
  closed: { dot: 'bg-blue-500', badge: 'bg-gray-100 text-gray-700 border-gray-200 dark:bg-gray-800 dark:text-gray-300 dark:border-gray-700' },
  other: { dot: 'bg-gray-400', badge: 'bg-gray-100 text-gray-700 border-gray-200 dark:bg-gray-800 dark:text-gray-300 dark:border-gray-700' },
};

export function statusFamilyClasses(name: string | null | undefined): StatusFamilyClasses {
  return FAMILY_CLASSES[statusFamily(name)];
}

export type SystemStatusColor = 'blue' | 'amber' | 'purple' | 'teal' | 'green' | 'gray';

/** Colour of a status by the system state's label (`status_name`). */
export function systemStatusColor(statusName: string | null | undefined): SystemStatusColor {
  switch (statusName) {
    case 'Open':
      return 'blue';
    case 'In Progress':
      return 'amber';
    case 'Waiting Customer':
    case 'Waiting for Customer':
      return 'purple';
    case 'Resolved':
      return 'teal';
    case 'Closed':
      return 'green';
    default:
      return 'gray';
  }
}

export interface SystemStatusClasses {
  avatar: string;
  badge: string;
}

const SYSTEM_CLASSES: Record<SystemStatusColor, SystemStatusClasses> = {
  blue: {
    avatar: 'bg-blue-100 text-blue-700 dark:bg-blue-900 dark:text-blue-200',
    badge: 'bg-blue-50 text-blue-700 border-blue-200 dark:bg-blue-950 dark:text-blue-300 dark:border-blue-800',
  },
  amber: {
    avatar: 'bg-amber-100 text-amber-800 dark:bg-amber-900 dark:text-amber-200',
    badge: 'bg-amber-50 text-amber-800 border-amber-200 dark:bg-amber-950 dark:text-amber-300 dark:border-amber-800',
  },
  purple: {
    avatar: 'bg-purple-100 text-purple-700 dark:bg-purple-900 dark:text-purple-200',
    badge: 'bg-purple-50 text-purple-700 border-purple-200 dark:bg-purple-950 dark:text-purple-300 dark:border-purple-800',
  },
  teal: {
    avatar: 'bg-teal-100 text-teal-700 dark:bg-teal-900 dark:text-teal-200',
    badge: 'bg-teal-50 text-teal-700 border-teal-200 dark:bg-teal-950 dark:text-teal-300 dark:border-teal-800',
  },
  green: {
    avatar: 'bg-green-100 text-green-700 dark:bg-green-900 dark:text-green-200',
    badge: 'bg-green-50 text-green-700 border-green-200 dark:bg-green-950 dark:text-green-300 dark:border-green-800',
  },
  gray: {
    avatar: 'bg-gray-100 text-gray-700 dark:bg-gray-800 dark:text-gray-200',
    badge: 'bg-gray-100 text-gray-700 border-gray-200 dark:bg-gray-800 dark:text-gray-300 dark:border-gray-700',
  },
};

export function systemStatusClasses(statusName: string | null | undefined): SystemStatusClasses {
  return SYSTEM_CLASSES[systemStatusColor(statusName)];
}
