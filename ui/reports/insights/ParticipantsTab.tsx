// The Participants tab: who took part in the period's tickets.
import { cx } from '../../kit/cx';
import { countSlices } from '../dashboard/ring';
import { initials, sharePct } from './format';
import { Empty, Figure, Legend, LineChart, MUTED, Panel, Pill, Ring } from './pieces';
import type { ParticipantInsight } from './record';

const ACTIVE = '#3b82f6';
const NEW = '#10b981';
const RETURNING = '#a855f7';
const PENDING = '#f59e0b';

/** The status breakdown: total (`total_tickets`, else the sum) and each share. */
export function statusBreakdown(p: ParticipantInsight) {
  const sum = p.open_tickets + p.pending_tickets + p.closed_tickets;
  const total = p.total_tickets || sum;
  return {
    total,
    parts: [
      { label: 'Open', value: p.open_tickets, pct: sharePct(p.open_tickets, total), color: ACTIVE },
      { label: 'Pending', value: p.pending_tickets, pct: sharePct(p.pending_tickets, total), color: PENDING },
      { label: 'Closed', value: p.closed_tickets, pct: sharePct(p.closed_tickets, total), color: NEW },
    ],
  };
}

/** Agents' share of agents plus requesters (rounded); requesters take the rest. */
export function composition(p: ParticipantInsight): { agentsPct: number; requestersPct: number } {
  const agentsPct = sharePct(p.agent_count, p.agent_count + p.requester_count);
  return { agentsPct, requestersPct: p.agent_count + p.requester_count > 0 ? 100 - agentsPct : 0 };
}

export function ParticipantsTab({ record: p }: { record: ParticipantInsight }) {
  const b = statusBreakdown(p);
  const c = composition(p);
  const barTotal = b.parts.reduce((n, x) => n + x.value, 0);
  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-base font-semibold">Participant Activity</h2>
        <Pill tone="violet">Period summary</Pill>
      </div>
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <Figure label="Total Participants" value={p.total} hint="All time" />
        <Figure label="Active This Period" value={p.active} hint="With activity" tone="blue" />
        <Figure label="New This Period" value={p.new_count} hint="First time" tone="green" />
        <Figure label="Agents" value={p.agent_count} hint="Support agents" />
      </div>
      <Panel title="Ticket Status Breakdown" subtitle="Across all participant tickets in this period" badge={<Pill>{`${b.total} total`}</Pill>}>
        <div
          role="img"
          aria-label={`Ticket status breakdown: ${b.parts.map((x) => `${x.label} ${x.value}`).join(', ')}`}
          className="flex h-3 overflow-hidden rounded-full bg-slate-100 dark:bg-slate-800"
        >
          {barTotal > 0 &&
            b.parts.map((x) => <div key={x.label} className="h-full" style={{ width: `${(100 * x.value) / barTotal}%`, backgroundColor: x.color }} />)}
        </div>
        <dl className="mt-3 grid grid-cols-3 gap-3">
          {b.parts.map((x) => (
            <div key={x.label}>
              <dt className={cx('text-xs', MUTED)}>{x.label}</dt>
              <dd className="text-lg font-semibold">{x.value}</dd>
              <dd className={cx('text-xs', MUTED)}>{`${x.pct}% of total`}</dd>
            </div>
          ))}
        </dl>
      </Panel>
      <div className="grid gap-4 lg:grid-cols-2">
        <Panel title="Activity Trend" subtitle="Daily participant activity over the period">
          {p.trend.length === 0 ? (
            <Empty>No trend data available</Empty>
          ) : (
            <>
              <LineChart
                title="Activity trend"
                labels={p.trend.map((t) => t.date)}
                series={[
                  { label: 'Active', color: ACTIVE, values: p.trend.map((t) => t.active) },
                  { label: 'New', color: NEW, values: p.trend.map((t) => t.new) },
                  { label: 'Returning', color: RETURNING, values: p.trend.map((t) => t.returning) },
                ]}
              />
              <Legend
                items={[
                  { label: 'Active', color: ACTIVE },
                  { label: 'New', color: NEW },
                  { label: 'Returning', color: RETURNING },
                ]}
              />
            </>
          )}
        </Panel>
        <Panel title="Composition" subtitle="Agents vs Requesters">
          <div className="flex items-center gap-4">
            <Ring
              title="Composition"
              size={120}
              centre={`${c.agentsPct}%`}
              centreLabel="agents"
              slices={countSlices([
                { name: 'Agents', count: p.agent_count, color: ACTIVE },
                { name: 'Requesters', count: p.requester_count, color: RETURNING },
              ])}
            />
            <dl className="space-y-2 text-sm">
              <div>
                <dt className={cx('text-xs', MUTED)}>Agents</dt>
                <dd className="font-semibold">{`${p.agent_count} (${c.agentsPct}%)`}</dd>
              </div>
              <div>
                <dt className={cx('text-xs', MUTED)}>Requesters</dt>
                <dd className="font-semibold">{`${p.requester_count} (${c.requestersPct}%)`}</dd>
              </div>
            </dl>
          </div>
        </Panel>
      </div>
      <Panel title="Top Participants" subtitle="Most active this period">
        {p.top.length === 0 ? (
          <Empty>No participants in this period</Empty>
        ) : (
          <ol className="divide-y divide-slate-100 dark:divide-slate-800">
            {p.top.map((t, i) => {
              const name = t.name || t.email || 'Unknown';
              const counts = [t.open && `${t.open}O`, t.pending && `${t.pending}P`, t.closed && `${t.closed}C`].filter(Boolean).join(' ');
              return (
                <li key={`${name}${i}`} className="flex items-center gap-3 py-2 text-sm">
                  <span className={cx('w-5 text-right text-xs', MUTED)}>{i + 1}</span>
                  <span
                    aria-hidden="true"
                    className="inline-flex h-7 w-7 items-center justify-center rounded-full bg-violet-100 text-xs font-semibold text-violet-800 dark:bg-violet-900/60 dark:text-violet-200"
                  >
                    {initials(name)}
                  </span>
                  <span className="min-w-0 flex-1 truncate">{name}</span>
                  {counts && <span className={cx('text-xs', MUTED)}>{counts}</span>}
                  <span className="font-semibold">{t.tickets}</span>
                </li>
              );
            })}
          </ol>
        )}
      </Panel>
    </div>
  );
}
