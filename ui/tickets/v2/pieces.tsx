import { cx } from '../../kit/cx';
import { avatarClass, initials } from '../list/model';
import { priorityClasses, priorityLabel, type Ticket } from '../ticket';
import { slaChipV2, STATUS_BADGE, statusColor } from './model';

export function StatusBadge({ name }: { name: string | null | undefined }) {
  return <span className={cx('whitespace-nowrap rounded-full border px-2 text-xs', STATUS_BADGE[statusColor(name)])}>{name || '—'}</span>;
}

export function PriorityBadge({ priority }: { priority: unknown }) {
  return <span className={cx('whitespace-nowrap rounded-full border px-2 text-xs', priorityClasses(priority))}>{priorityLabel(priority)}</span>;
}

const SLA_CLASSES = {
  breached: 'bg-red-50 text-red-800 border-red-200 dark:bg-red-950 dark:text-red-200 dark:border-red-800',
  running: 'bg-amber-50 text-amber-900 border-amber-200 dark:bg-amber-950 dark:text-amber-200 dark:border-amber-800',
  // Under half an hour left: orange, and ringed so it stands out in a long list.
  urgent:
    'bg-orange-100 text-orange-900 border-orange-400 ring-2 ring-orange-300 dark:bg-orange-950 dark:text-orange-100 dark:border-orange-600 dark:ring-orange-700',
} as const;

export function SlaChipV2({ ticket }: { ticket: Ticket }) {
  const chip = slaChipV2(ticket);
  if (!chip) return null;
  const tone = chip.urgent ? 'urgent' : chip.tone;
  return (
    <span className={cx('inline-flex items-center whitespace-nowrap rounded-full border px-2 text-xs font-medium', SLA_CLASSES[tone])}>{chip.cardText}</span>
  );
}

export function Avatar({ name }: { name: string }) {
  return (
    <span
      aria-hidden="true"
      className={cx('inline-flex size-6 shrink-0 items-center justify-center rounded-full text-[10px] font-semibold', avatarClass(name))}
    >
      {initials(name)}
    </span>
  );
}
