import { slaChip } from './slaClock';
import type { Ticket } from './ticket';

const TONE_CLASSES = {
  breached: 'bg-red-50 text-red-700 border-red-200 dark:bg-red-950 dark:text-red-300 dark:border-red-800',
  running: 'bg-amber-50 text-amber-800 border-amber-200 dark:bg-amber-950 dark:text-amber-300 dark:border-amber-800',
} as const;

export function SlaChip({ ticket, variant = 'table' }: { ticket: Ticket; variant?: 'table' | 'card' }) {
  const chip = slaChip(ticket);
  if (!chip) return null;
  return (
    <span className={`inline-flex items-center whitespace-nowrap rounded-full border px-2 py-0.5 text-xs font-medium ${TONE_CLASSES[chip.tone]}`}>
      {variant === 'card' ? chip.cardText : chip.tableText}
    </span>
  );
}
