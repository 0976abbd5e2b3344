// The report's building blocks: cards, charts, the ticket card, the pager,
// the agent picker and the date range.
import type { KeyboardEvent, ReactNode } from 'react';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';
import { Input } from '../../kit/Input';
import {
  activePreset,
  detectField,
  durationText,
  fieldName,
  groupValue,
  isBreached,
  isClosed,
  isUnassigned,
  optionColor,
  overText,
  pageNumbers,
  PRESETS,
  presetDates,
  shortDate,
  slaPercent,
  type GroupField,
  type Group,
  type GroupKind,
  type PresetKey,
  type ReportAgent,
  type ReportTicket,
} from './model';
import { priorityName } from './sheet';
import { PickedChip, SearchPicker, type Choice } from '../SearchPicker';

export const PRIMARY_COLOR = '#7c3aed';
export const PRODUCT_COLOR = '#10b981';

export function Card({ title, description, children, className }: { title?: ReactNode; description?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <section className={cx('rounded-lg border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900', className)}>
      {title !== undefined && <h2 className="text-base font-semibold">{title}</h2>}
      {description !== undefined && <div className="mt-0.5 text-sm text-fg-muted">{description}</div>}
      <div className={title !== undefined || description !== undefined ? 'mt-3' : ''}>{children}</div>
    </section>
  );
}

export function StatCard({
  label,
  value,
  caption,
  tone,
  onClick,
  pressed,
}: {
  label: string;
  value: number;
  caption: string;
  tone: string;
  onClick?: () => void;
  pressed?: boolean;
}) {
  const body = (
    <>
      <p className="text-xs font-semibold uppercase tracking-wide text-fg-muted">{label}</p>
      <p className={cx('mt-1 text-2xl font-bold', tone)}>{value}</p>
      <p className="mt-0.5 text-xs text-fg-muted">{caption}</p>
    </>
  );
  const box = 'rounded-lg border border-slate-200 bg-white p-4 text-left dark:border-slate-800 dark:bg-slate-900';
  return onClick ? (
    <button
      type="button"
      onClick={onClick}
      aria-pressed={pressed}
      className={cx(box, 'hover:border-red-300 focus-visible:outline-2 focus-visible:outline-violet-500', pressed && 'border-red-400 dark:border-red-700')}
    >
      {body}
    </button>
  ) : (
    <div role="group" aria-label={label} className={box}>
      {body}
    </div>
  );
}

export function GroupChart({
  title,
  kind,
  field,
  fieldLabel,
  groups,
  filter,
  onPick,
}: {
  title: string;
  kind: GroupKind;
  field: GroupField | null;
  fieldLabel: string;
  groups: Group[];
  filter: string | null;
  onPick: (value: string | null) => void;
}) {
  const max = groups.reduce((m, g) => Math.max(m, g.count), 0);
  return (
    <Card title={title} description={`Using ${fieldLabel}. Click a bar to filter tickets.`}>
      {groups.length === 0 ? (
        <p className="text-sm text-fg-muted">No matching custom field values found.</p>
      ) : (
        <ul className="flex flex-col gap-2">
          {groups.map((g) => {
            const color = optionColor(field, g.value);
            const bar = color || (kind === 'type' ? PRIMARY_COLOR : PRODUCT_COLOR);
            const active = filter === g.value;
            return (
              <li key={g.value}>
                <button
                  type="button"
                  aria-pressed={active}
                  onClick={() => onPick(active ? null : g.value)}
                  className={cx(
                    'w-full rounded-md p-1.5 text-left hover:bg-slate-50 focus-visible:outline-2 focus-visible:outline-violet-500 dark:hover:bg-slate-800',
                    filter !== null && !active && 'opacity-40',
                  )}
                >
                  <span className="flex items-center justify-between gap-2 text-sm">
                    <span className="truncate font-medium">{g.value}</span>
                    <span
                      className="rounded-full px-2 text-xs font-semibold"
                      // The option's own colour tints the pill; its text stays the theme's, readable whatever the colour.
                      style={color ? { backgroundColor: `${color}22`, boxShadow: `inset 0 0 0 1px ${color}` } : undefined}
                    >
                      <span className="text-fg">{g.count}</span>
                    </span>
                  </span>
                  <span className="mt-1 block h-2 rounded-full bg-slate-100 dark:bg-slate-800">
                    <span className="block h-2 rounded-full" style={{ width: `${max ? (g.count / max) * 100 : 0}%`, backgroundColor: bar }} />
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
      {filter !== null && (
        <Button size="sm" variant="ghost" className="mt-2" onClick={() => onPick(null)}>
          Clear filter
        </Button>
      )}
    </Card>
  );
}

const PRIORITY_TONES = [
  'bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-200',
  'bg-sky-100 text-sky-800 dark:bg-sky-900/50 dark:text-sky-200',
  'bg-orange-100 text-orange-800 dark:bg-orange-900/50 dark:text-orange-200',
  'bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-200',
];

function SlaRow({ label, status, elapsed, target }: { label: string; status: string; elapsed?: number; target?: number }) {
  const breached = status.toLowerCase() === 'breached';
  const over = overText(elapsed, target);
  return (
    <div className="text-xs">
      <div className="flex items-center justify-between gap-2">
        <span className="font-medium">{label}</span>
        <span className={breached ? 'font-semibold text-red-700 dark:text-red-400' : 'font-semibold text-green-700 dark:text-green-400'}>
          {breached ? 'Breached' : 'OK'}
        </span>
      </div>
      <div className="mt-1 h-1.5 rounded-full bg-slate-200 dark:bg-slate-700" role="presentation">
        <div
          className={cx('h-1.5 rounded-full', breached ? 'bg-red-500' : 'bg-green-500')}
          style={{ width: `${slaPercent(elapsed, target)}%` }}
          data-percent={slaPercent(elapsed, target)}
        />
      </div>
      <p className="mt-0.5 text-fg-muted">
        {durationText(elapsed)} elapsed / {durationText(target)} target{over ? ` ${over}` : ''}
      </p>
    </div>
  );
}

export function TicketCard({
  ticket,
  typeField,
  productField,
  onOpen,
}: {
  ticket: ReportTicket;
  typeField: GroupField | null;
  productField: GroupField | null;
  onOpen: () => void;
}) {
  const breached = isBreached(ticket);
  const unassigned = isUnassigned(ticket);
  const closed = isClosed(ticket);
  const type = groupValue(ticket, typeField, 'type');
  const product = groupValue(ticket, productField, 'product');
  const typeColor = optionColor(typeField, type);
  const productColor = optionColor(productField, product);
  const title = ticket.title && ticket.title.trim() ? ticket.title : 'Untitled ticket';
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onOpen();
    }
  };
  const dot = (color: string) =>
    color ? <span aria-hidden="true" className="mr-1 inline-block h-2 w-2 rounded-full" style={{ backgroundColor: color }} /> : null;
  return (
    <li>
      <div
        role="button"
        tabIndex={0}
        onClick={onOpen}
        onKeyDown={onKey}
        aria-label={`${ticket.ticket_number ?? ''} ${title}`.trim()}
        className={cx(
          'cursor-pointer rounded-lg border p-3 hover:shadow-sm focus-visible:outline-2 focus-visible:outline-violet-500',
          breached
            ? cx('border-red-400 dark:border-red-700', !unassigned && 'bg-red-50 dark:bg-red-950/30')
            : unassigned
              ? 'border-orange-300 bg-orange-50 dark:border-orange-700 dark:bg-orange-950/30'
              : 'border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900',
        )}
      >
        <div className="flex flex-wrap items-start justify-between gap-2">
          <div className="min-w-0">
            <p className="break-words font-semibold">{title}</p>
            <div className="mt-1 flex flex-wrap gap-1">
              <Badge>{ticket.ticket_number || '—'}</Badge>
              {breached && <Badge tone="danger">SLA Breached</Badge>}
              {unassigned && <Badge tone="warning">Unassigned</Badge>}
              {!closed && <Badge tone="info">Pending</Badge>}
            </div>
            <p className="mt-1 text-sm text-fg-muted">{ticket.contact_name || ticket.customer_name || 'No contact linked'}</p>
          </div>
          <div className="flex flex-col items-end gap-1 text-xs">
            <span className={cx('rounded-full px-2 py-0.5 font-semibold', PRIORITY_TONES[ticket.priority ?? -1] ?? PRIORITY_TONES[0])}>
              {priorityName(ticket.priority)}
            </span>
            <span className="text-fg-muted">{ticket.ticket_status_name || 'Unknown status'}</span>
          </div>
        </div>
        <dl className="mt-2 grid grid-cols-1 gap-x-4 gap-y-1 text-xs min-[480px]:grid-cols-2 md:grid-cols-3 lg:grid-cols-5">
          {[
            ['Agent:', ticket.assigned_agent_name || 'Unassigned'],
            [
              'Type:',
              <>
                {dot(typeColor)}
                {type}
              </>,
            ],
            [
              'Product:',
              <>
                {dot(productColor)}
                {product}
              </>,
            ],
            ['Created:', shortDate(ticket.created_at)],
            ['State:', closed ? 'Closed' : 'Pending'],
          ].map(([label, value]) => (
            <div key={String(label)} className="flex min-w-0 gap-1">
              <dt className="text-fg-muted">{label}</dt>
              <dd className="truncate font-medium">{value}</dd>
            </div>
          ))}
        </dl>
        {breached && (ticket.sla_response_status || ticket.sla_resolution_status) && (
          <div className="mt-2 grid gap-2 rounded-md bg-white/70 p-2 sm:grid-cols-2 dark:bg-slate-900/60">
            <p className="text-xs font-semibold sm:col-span-2">SLA Status</p>
            {ticket.sla_response_status && (
              <SlaRow
                label="Response"
                status={ticket.sla_response_status}
                elapsed={ticket.sla_response_elapsed_minutes}
                target={ticket.sla_response_target_minutes}
              />
            )}
            {ticket.sla_resolution_status && (
              <SlaRow
                label="Resolution"
                status={ticket.sla_resolution_status}
                elapsed={ticket.sla_resolution_elapsed_minutes}
                target={ticket.sla_resolution_target_minutes}
              />
            )}
          </div>
        )}
      </div>
    </li>
  );
}

export function Pager({ page, count, total, onPage }: { page: number; count: number; total: number; onPage: (page: number) => void }) {
  const first = (page - 1) * 20 + 1;
  const last = Math.min(total, page * 20);
  const nav = (label: string, name: string, to: number, disabled: boolean) => (
    <Button size="sm" aria-label={name} disabled={disabled} onClick={() => onPage(to)}>
      {label}
    </Button>
  );
  return (
    <nav aria-label="Ticket pages" className="mt-3 flex flex-wrap items-center justify-between gap-2">
      <p className="text-sm text-fg-muted">
        Showing {first}–{last} of {total} tickets
      </p>
      <div className="flex flex-wrap gap-1">
        {nav('«', 'First page', 1, page === 1)}
        {nav('‹', 'Previous page', page - 1, page === 1)}
        {pageNumbers(page, count).map((n, i) =>
          n === '…' ? (
            <span key={`gap-${i}`} className="px-1 text-fg-muted">
              …
            </span>
          ) : (
            <Button key={n} size="sm" variant={n === page ? 'primary' : 'secondary'} aria-current={n === page ? 'page' : undefined} onClick={() => onPage(n)}>
              {n}
            </Button>
          ),
        )}
        {nav('›', 'Next page', page + 1, page === count)}
        {nav('»', 'Last page', count, page === count)}
      </div>
    </nav>
  );
}

const agentLabel = (a: ReportAgent) => a.name || a.username || a.email || 'Unnamed agent';
function initials(a: Pick<ReportAgent, 'name' | 'username'>): string {
  const words = (a.name || a.username).trim().split(/\s+/).filter(Boolean);
  const letters = words.length > 1 ? words[0][0] + words[1][0] : (words[0] ?? '').slice(0, 2);
  return letters.toUpperCase() || '—';
}

export function AgentPicker({
  agents,
  loading,
  value,
  onChange,
}: {
  agents: ReportAgent[];
  loading: boolean;
  value: string;
  onChange: (value: string) => void;
}) {
  if (value !== 'all') {
    const agent = agents.find((a) => a.id === value);
    const name = value === 'unassigned' ? 'Unassigned' : agent?.name || agent?.username || 'Agent';
    return (
      <PickedChip
        badge={value === 'unassigned' || !agent ? '—' : initials(agent)}
        name={name}
        clearLabel="Clear agent filter"
        onClear={() => onChange('all')}
      />
    );
  }
  const choicesFor = (text: string) => {
    const needle = text.trim().toLowerCase();
    const matches = agents.filter((a) => !needle || [a.name, a.username, a.email].some((v) => v.toLowerCase().includes(needle))).slice(0, 10);
    const choices: Choice[] = [
      { value: 'all', badge: 'ALL', label: 'All agents' },
      { value: 'unassigned', badge: '—', label: 'Unassigned' },
      ...matches.map((a) => ({ value: a.id, badge: initials(a), label: agentLabel(a), email: a.name && a.email ? a.email : undefined })),
    ];
    return { choices, empty: needle && matches.length === 0 ? `No agents found for “${text.trim()}”` : '' };
  };
  return (
    <SearchPicker
      label="Agent"
      listLabel="Agents"
      placeholder={loading ? 'Loading agents…' : 'Search agent…'}
      choicesFor={choicesFor}
      onPick={(c) => onChange(c.value)}
    />
  );
}

export function DateRange({ from, to, now, onChange }: { from: string; to: string; now: Date; onChange: (from: string, to: string) => void }) {
  const current = activePreset(from, to, now);
  const choose = (key: PresetKey) => {
    const d = presetDates(key, new Date());
    onChange(d.from, d.to);
  };
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap gap-1" role="group" aria-label="Date presets">
        {PRESETS.map((p) => (
          <Button key={p.key} size="sm" variant={current === p.key ? 'primary' : 'secondary'} aria-pressed={current === p.key} onClick={() => choose(p.key)}>
            {p.label}
          </Button>
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <div className="w-44">
          <Input type="date" aria-label="From date" value={from} max={to || undefined} onChange={(e) => onChange(e.target.value, to)} />
        </div>
        <span className="text-sm text-fg-muted">to</span>
        <div className="w-44">
          <Input type="date" aria-label="To date" value={to} min={from || undefined} onChange={(e) => onChange(from, e.target.value)} />
        </div>
        {(from || to) && (
          <Button size="sm" variant="ghost" onClick={() => onChange('', '')}>
            Clear dates
          </Button>
        )}
      </div>
    </div>
  );
}

export function FieldSelect({
  label,
  kind,
  fields,
  value,
  onChange,
}: {
  label: string;
  kind: GroupKind;
  fields: GroupField[];
  value: string;
  onChange: (v: string) => void;
}) {
  const detected = detectField(fields, kind);
  return (
    <label className="flex flex-col gap-1 text-sm">
      <span className="font-medium">{label}</span>
      <select
        className="h-10 rounded-md border border-slate-300 bg-white px-2 dark:border-slate-600 dark:bg-slate-800"
        value={value}
        onChange={(e) => onChange(e.target.value)}
      >
        <option value="auto">{detected ? `Auto detect (${fieldName(detected)})` : 'Auto detect'}</option>
        {fields.map((f) => (
          <option key={f.id} value={f.id}>
            {fieldName(f)}
          </option>
        ))}
      </select>
    </label>
  );
}
