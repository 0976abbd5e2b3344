// The ticket's SLA clocks and status as badges, in the header and the details sheet.
import { Badge } from '../../kit/Badge';
import { cx } from '../../kit/cx';
import { slaClocks, statusTone, TONE_CLASSES, type SlaView } from './model';

const SLA_COMPACT = {
  breached: 'text-danger-fg',
  met: 'text-green-700 dark:text-green-300',
  running: 'text-amber-700 dark:text-amber-300',
  other: 'text-fg-muted',
} as const;
const SLA_WIDE = { breached: 'danger', met: 'neutral', running: 'info', other: 'neutral' } as const;

export function SlaIndicators({ sla, compact }: { sla: SlaView; compact: boolean }) {
  const clocks = slaClocks(sla);
  if (clocks.length === 0) return null;
  return (
    <span className="inline-flex flex-wrap items-center gap-2 text-xs">
      {clocks.map((c) =>
        compact ? (
          <span key={c.label}>
            {c.label === 'Resp' ? 'Resp SLA' : 'Resolution SLA'} <span className={SLA_COMPACT[c.kind]}>{c.text}</span>
          </span>
        ) : (
          <Badge key={c.label} tone={SLA_WIDE[c.kind]} className={c.kind === 'other' ? 'border border-slate-300 bg-transparent' : undefined}>
            {`${c.label} SLA • ${c.text}`}
          </Badge>
        ),
      )}
    </span>
  );
}

export function StatusBadge({ name }: { name: string }) {
  return <span className={cx('rounded-full border px-2 py-0.5 text-xs font-medium', TONE_CLASSES[statusTone(name)].button)}>{name || 'Open'}</span>;
}
