// The board's dots, column bars and badges for the workspace's fixed status colours.
import { statusColor, type StatusColor } from '../model';

const CLASSES: Record<StatusColor, { dot: string; badge: string; bar: string }> = {
  blue: {
    dot: 'bg-blue-500',
    bar: 'border-t-blue-500',
    badge: 'bg-blue-50 text-blue-700 border-blue-200 dark:bg-blue-950 dark:text-blue-300 dark:border-blue-800',
  },
  green: {
    dot: 'bg-green-500',
    bar: 'border-t-green-500',
    badge: 'bg-green-50 text-green-700 border-green-200 dark:bg-green-950 dark:text-green-300 dark:border-green-800',
  },
  amber: {
    dot: 'bg-amber-500',
    bar: 'border-t-amber-500',
    badge: 'bg-amber-50 text-amber-800 border-amber-200 dark:bg-amber-950 dark:text-amber-300 dark:border-amber-800',
  },
  purple: {
    dot: 'bg-purple-500',
    bar: 'border-t-purple-500',
    badge: 'bg-purple-50 text-purple-700 border-purple-200 dark:bg-purple-950 dark:text-purple-300 dark:border-purple-800',
  },
  darkgreen: {
    dot: 'bg-green-800',
    bar: 'border-t-green-800',
    badge: 'bg-green-100 text-green-900 border-green-300 dark:bg-green-900 dark:text-green-200 dark:border-green-700',
  },
  grey: {
    dot: 'bg-gray-400',
    bar: 'border-t-gray-400',
    badge: 'bg-gray-100 text-gray-700 border-gray-200 dark:bg-gray-800 dark:text-gray-300 dark:border-gray-700',
  },
};

export function boardStatusClasses(name: string | null | undefined) {
  return CLASSES[statusColor(name)];
}
