// The Tickets tab: the four counts, the daily trend with its drill-down into a
// day, the status ring and the period's tickets.
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Link, useNavigate } from 'react-router';
import { cx } from '../../kit/cx';
import { Table, Td, Th } from '../../kit/Table';
import { countSlices } from '../dashboard/ring';
import { barLength, pageCountOf, ticketPageItems } from './format';
import { shortDate } from './period';
import { Empty, Figure, Legend, MUTED, PageButtons, Panel, Pill, Ring } from './pieces';
import { ticketCounts, type InsightTicket, type TicketInsight, type TrendDay } from './record';

export const OPEN_COLOR = '#3b82f6';
export const CLOSED_COLOR = '#10b981';
export const RESOLVED_COLOR = '#f59e0b';
export const TICKET_PAGE_SIZE = 8;

const list = (nick: string, extra: Record<string, string> = {}) =>
  `/${encodeURIComponent(nick)}/tickets?${new URLSearchParams({ filter: 'AllTickets', ...extra }).toString()}`;

export function TicketsTab({ nick, record, onPickDay }: { nick: string; record: TicketInsight; onPickDay: (isoDate: string) => void }) {
  const counts = ticketCounts(record);
  const dayText = shortDate(record.date);
  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-base font-semibold">Ticket Overview</h2>
        <Pill tone="violet">{record.isDay ? `Selected day · ${dayText}` : 'Period summary'}</Pill>
      </div>
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <Figure label="Total Tickets" value={counts.total} hint="View tickets →" to={list(nick)} title="Open these tickets" />
        <Figure label="Open" value={counts.open} tone="blue" hint="View tickets →" to={list(nick, { system_status: '0,1,2' })} title="Open these tickets" />
        <Figure label="Closed" value={counts.closed} tone="green" hint="View tickets →" to={list(nick, { system_status: '4' })} title="Open these tickets" />
        <Figure
          label="Resolved"
          value={counts.resolved}
          tone="amber"
          hint="View tickets →"
          to={list(nick, { system_status: '3' })}
          title="Open these tickets"
        />
      </div>
      <div className="grid gap-4 lg:grid-cols-3">
        {record.isDay ? (
          <Panel title="Selected Day Summary" subtitle="Tickets created on the selected day" className="lg:col-span-2">
            <p className={cx('text-xs', MUTED)}>Selected Date</p>
            <p className="text-lg font-semibold">{dayText}</p>
            <p className={cx('mt-1 text-sm', MUTED)}>Ticket overview cards and list are now focused on this single day.</p>
            <dl className="mt-3 grid grid-cols-3 gap-3 text-sm">
              {(
                [
                  ['Open', counts.open],
                  ['Closed', counts.closed],
                  ['Resolved', counts.resolved],
                ] as const
              ).map(([label, value]) => (
                <div key={label} className="rounded-md border border-slate-200 p-2 dark:border-slate-700">
                  <dt className={cx('text-xs', MUTED)}>{label}</dt>
                  <dd className="text-lg font-semibold">{value}</dd>
                </div>
              ))}
            </dl>
          </Panel>
        ) : (
          <Panel title="Ticket Trend" subtitle="Daily volume by status" className="lg:col-span-2">
            <TrendChart days={record.trend} onPick={onPickDay} />
          </Panel>
        )}
        <Panel title="Status Distribution" subtitle="Proportion by ticket status">
          <div className="flex flex-col items-center gap-3">
            <Ring
              title="Status distribution"
              centre={String(counts.open + counts.closed + counts.resolved)}
              centreLabel="total"
              slices={countSlices([
                { name: 'Open', count: counts.open, color: OPEN_COLOR },
                { name: 'Closed', count: counts.closed, color: CLOSED_COLOR },
                { name: 'Resolved', count: counts.resolved, color: RESOLVED_COLOR },
              ])}
            />
            <Legend
              items={[
                { label: 'Open', color: OPEN_COLOR, value: counts.open },
                { label: 'Closed', color: CLOSED_COLOR, value: counts.closed },
                { label: 'Resolved', color: RESOLVED_COLOR, value: counts.resolved },
              ]}
            />
          </div>
        </Panel>
      </div>
      <RecentTickets nick={nick} tickets={record.tickets} day={record.isDay} />
    </div>
  );
}

export const TREND = { barWidth: 8, barGap: 3, dayStep: 44, firstX: 38, plot: 150, top: 10, minBar: 3 } as const;

/** The bars of one day: x and height of Open, Closed and Resolved, scaled to the largest value of any day (at least 1). */
export function trendBars(days: TrendDay[]): { x: number; heights: [number, number, number] }[] {
  const max = Math.max(1, ...days.flatMap((d) => [d.open, d.closed, d.pending]));
  return days.map((d, i) => ({
    x: TREND.firstX + i * TREND.dayStep,
    heights: [d.open, d.closed, d.pending].map((v) => barLength(v, max, TREND.plot, TREND.minBar)) as [number, number, number],
  }));
}

function TrendChart({ days, onPick }: { days: TrendDay[]; onPick: (isoDate: string) => void }) {
  const scroller = useRef<HTMLDivElement>(null);
  // Wider than its card, the chart opens on its latest days.
  useLayoutEffect(() => {
    const el = scroller.current;
    if (el) el.scrollLeft = el.scrollWidth;
  }, [days]);
  if (days.length === 0) return <Empty>No trend data available</Empty>;
  const max = Math.max(1, ...days.flatMap((d) => [d.open, d.closed, d.pending]));
  const bars = trendBars(days);
  const width = TREND.firstX + days.length * TREND.dayStep;
  const base = TREND.top + TREND.plot;
  const colors = [OPEN_COLOR, CLOSED_COLOR, RESOLVED_COLOR];
  const pick = (iso: string) => (e: KeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onPick(iso);
    }
  };
  return (
    <div className="space-y-2">
      <div ref={scroller} className="overflow-x-auto">
        <svg
          viewBox={`0 0 ${width} ${base + 26}`}
          width={width}
          height={base + 26}
          className="max-w-none"
          role="group"
          aria-label="Ticket trend: daily open, closed and resolved tickets"
        >
          <title>Ticket trend</title>
          {[0.25, 0.5, 0.75, 1].map((f) => (
            <g key={f} aria-hidden="true">
              <line
                x1={TREND.firstX - 6}
                x2={width}
                y1={base - f * TREND.plot}
                y2={base - f * TREND.plot}
                strokeDasharray="3 3"
                className="stroke-slate-200 dark:stroke-slate-700"
              />
              <text x={TREND.firstX - 10} y={base - f * TREND.plot + 3} textAnchor="end" className="fill-slate-500 text-[9px] dark:fill-slate-400">
                {Math.round(max * f)}
              </text>
            </g>
          ))}
          <line x1={TREND.firstX - 6} x2={width} y1={base} y2={base} aria-hidden="true" className="stroke-slate-300 dark:stroke-slate-600" />
          {days.map((d, i) => (
            <g
              key={d.iso_date || i}
              role="button"
              tabIndex={0}
              aria-label={`${d.date}: ${d.open} open, ${d.closed} closed, ${d.pending} resolved. Open this day`}
              className="cursor-pointer outline-none focus-visible:[&>rect.focus]:stroke-violet-500"
              onClick={() => onPick(d.iso_date)}
              onKeyDown={pick(d.iso_date)}
            >
              <rect
                className="focus fill-transparent"
                x={bars[i].x - 4}
                y={TREND.top - 4}
                width={TREND.dayStep - 6}
                height={TREND.plot + 24}
                rx="3"
                strokeWidth="1.5"
              />
              {bars[i].heights.map((h, b) => (
                <rect key={b} x={bars[i].x + b * (TREND.barWidth + TREND.barGap)} y={base - h} width={TREND.barWidth} height={h} rx="1.5" fill={colors[b]} />
              ))}
              <text x={bars[i].x + 14} y={base + 14} textAnchor="middle" className="fill-slate-500 text-[9px] dark:fill-slate-400">
                {d.date}
              </text>
            </g>
          ))}
        </svg>
      </div>
      <Legend
        items={[
          { label: 'Open', color: OPEN_COLOR },
          { label: 'Closed', color: CLOSED_COLOR },
          { label: 'Resolved', color: RESOLVED_COLOR },
        ]}
      />
    </div>
  );
}

export function statusTone(status: string): 'blue' | 'green' | 'amber' | 'plain' {
  const s = status.toLowerCase();
  if (s.includes('open')) return 'blue';
  if (s.includes('closed')) return 'green';
  if (s.includes('resolved') || s.includes('pending')) return 'amber';
  return 'plain';
}

export function priorityTone(priority: string): 'red' | 'amber' | 'plain' {
  const p = priority.toLowerCase();
  if (p === 'high' || p === 'urgent') return 'red';
  if (p === 'medium' || p === 'normal') return 'amber';
  return 'plain';
}

const ORANGE = 'bg-orange-100 text-orange-800 dark:bg-orange-900/50 dark:text-orange-200';

const ticketLabel = (t: InsightTicket) => t.ticket_number || (t.id ? `#${t.id}` : '—');

function RecentTickets({ nick, tickets, day }: { nick: string; tickets: InsightTicket[]; day: boolean }) {
  const [paging, setPaging] = useState<{ of: InsightTicket[]; page: number }>({ of: tickets, page: 1 });
  const navigate = useNavigate();
  // A new list starts again on the first page.
  const page = paging.of === tickets ? paging.page : 1;
  const pages = pageCountOf(tickets.length, TICKET_PAGE_SIZE);
  const rows = tickets.slice((page - 1) * TICKET_PAGE_SIZE, page * TICKET_PAGE_SIZE);
  const href = (t: InsightTicket) => `/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(t.id)}`;
  return (
    <Panel
      title="Recent Tickets"
      subtitle={day ? 'Tickets created on the selected day' : 'Latest tickets in this period'}
      badge={<Pill>{`${tickets.length} total`}</Pill>}
    >
      {tickets.length === 0 ? (
        <Empty>No tickets found</Empty>
      ) : (
        <>
          <Table>
            <thead>
              <tr>
                {['Ticket', 'Subject', 'Status', 'Priority', 'Agent', 'Created'].map((h) => (
                  <Th key={h}>{h}</Th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((t, i) => (
                <tr
                  key={t.id || `row${i}`}
                  className={cx(t.id && 'cursor-pointer hover:bg-slate-50 dark:hover:bg-slate-800/60')}
                  onClick={t.id ? () => navigate(href(t)) : undefined}
                >
                  <Td className="whitespace-nowrap font-medium">
                    {t.id ? (
                      <Link to={href(t)} className="text-accent-fg underline" onClick={(e) => e.stopPropagation()}>
                        {ticketLabel(t)}
                      </Link>
                    ) : (
                      ticketLabel(t)
                    )}
                  </Td>
                  <Td>
                    <span className="block">{t.title || '—'}</span>
                    {t.requester && <span className={cx('block text-xs', MUTED)}>{t.requester}</span>}
                  </Td>
                  <Td>
                    <Pill tone={statusTone(t.status)}>{t.status || '—'}</Pill>
                  </Td>
                  <Td>
                    {priorityTone(t.priority) === 'amber' ? (
                      <span className={cx('inline-flex rounded-full px-2 py-0.5 text-xs font-medium', ORANGE)}>{t.priority}</span>
                    ) : (
                      <Pill tone={priorityTone(t.priority)}>{t.priority || '—'}</Pill>
                    )}
                  </Td>
                  <Td>{t.agent || '—'}</Td>
                  <Td className="whitespace-nowrap">{t.created_at ? new Date(t.created_at).toLocaleDateString() : '—'}</Td>
                </tr>
              ))}
            </tbody>
          </Table>
          {pages > 1 && (
            <div className="mt-3 flex flex-wrap items-center justify-between gap-2">
              <span className={cx('text-xs', MUTED)}>{`Page ${page} of ${pages}`}</span>
              <PageButtons
                label="Recent tickets pages"
                current={page}
                pages={pages}
                items={ticketPageItems(page, pages)}
                onPage={(p) => setPaging({ of: tickets, page: p })}
                ends
              />
            </div>
          )}
        </>
      )}
    </Panel>
  );
}
