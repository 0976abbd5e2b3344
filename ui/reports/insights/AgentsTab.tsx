// The Agents tab: headline cards, tickets per agent, and the per-agent table
// with duty time, SLA compliance and the composite score.
import { useState } from 'react';
import { Link } from 'react-router';
import { cx } from '../../kit/cx';
import { Table, Td, Th } from '../../kit/Table';
import {
  agentPageItems,
  dutyText,
  hourText,
  hourTone,
  initials,
  pageCountOf,
  pctText,
  pctTone,
  scoreTone,
  shortName,
  TONE_TEXT,
  weightedAverage,
} from './format';
import { dutyOf } from './load';
import { barLength, Empty, Figure, HBar, Legend, MUTED, PageButtons, Panel, Pill } from './pieces';
import type { AgentInsightEntry, DutyTotal } from './record';
import { OPEN_COLOR, CLOSED_COLOR } from './TicketsTab';

export const AGENT_PAGE_SIZE = 8;
export const BAR_MAX = 280;

export const activeTicketsLink = (nick: string, agentId: string) =>
  `/${encodeURIComponent(nick)}/tickets?${new URLSearchParams({ filter: 'AllActive', assigned_agent_id: agentId }).toString()}`;

export type OpenDuty = (agent: { id: string; name: string }) => void;

/** The Agents tab's headline figures. */
export function agentSummary(agents: AgentInsightEntry[]) {
  const sum = (k: 'resolved' | 'open' | 'breached_now') => agents.reduce((n, a) => n + a[k], 0);
  return {
    top: agents.find((a) => a.assigned > 0) ?? null,
    resolved: sum('resolved'),
    open: sum('open'),
    overNow: sum('breached_now'),
    firstResponse: weightedAverage(
      agents,
      (a) => a.first_response_hours,
      (a) => a.assigned,
    ),
    resolution: weightedAverage(
      agents,
      (a) => a.resolution_hours,
      (a) => a.resolved,
    ),
  };
}

/** Pages of a list that return to the first whenever the list changes. */
function usePage<T>(items: T[]): [number, (p: number) => void] {
  const [state, setState] = useState<{ of: T[]; page: number }>({ of: items, page: 1 });
  return [state.of === items ? state.page : 1, (page) => setState({ of: items, page })];
}

export function AgentsTab({ nick, agents, duty, onOpenDuty }: { nick: string; agents: AgentInsightEntry[]; duty: DutyTotal[] | null; onOpenDuty: OpenDuty }) {
  const s = agentSummary(agents);
  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-base font-semibold">Agent Performance</h2>
        <Pill tone="violet">{`${agents.length} agents`}</Pill>
      </div>
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-5">
        {s.top ? (
          <Figure
            label="Top performer"
            value={<span className="block truncate text-base">{s.top.name}</span>}
            hint={`score ${Math.round(s.top.score)} · ${s.top.resolved} resolved`}
            to={activeTicketsLink(nick, s.top.agent_id)}
            title="Open this agent's active tickets"
          />
        ) : (
          <Figure label="Top performer" value="—" />
        )}
        <Figure label="Resolved" value={s.resolved} tone="green" />
        <Figure
          label="Still Open"
          value={s.open}
          tone="blue"
          extra={s.overNow > 0 ? <span className={cx('block text-xs', TONE_TEXT.red)}>{`${s.overNow} over SLA now`}</span> : undefined}
        />
        <Figure label="First response" value={hourText(s.firstResponse)} />
        <Figure label="Resolution" value={hourText(s.resolution)} />
      </div>
      <TicketsPerAgent agents={agents} />
      <AgentDetails nick={nick} agents={agents} duty={duty} onOpenDuty={onOpenDuty} />
    </div>
  );
}

function TicketsPerAgent({ agents }: { agents: AgentInsightEntry[] }) {
  const [page, setPage] = usePage(agents);
  const pages = pageCountOf(agents.length, AGENT_PAGE_SIZE);
  const rows = agents.slice((page - 1) * AGENT_PAGE_SIZE, page * AGENT_PAGE_SIZE);
  const max = Math.max(1, ...rows.map((a) => a.resolved + a.open));
  return (
    <Panel
      title="Tickets per Agent"
      subtitle="Resolved vs open — hover name for full"
      badge={
        pages > 1 ? (
          <div className="flex items-center gap-2 text-xs">
            <button
              type="button"
              aria-label="Previous agents"
              className="rounded border border-slate-200 px-2 py-0.5 disabled:opacity-40 dark:border-slate-700"
              disabled={page <= 1}
              onClick={() => setPage(page - 1)}
            >
              ‹
            </button>
            <span>{`${page} / ${pages}`}</span>
            <button
              type="button"
              aria-label="Next agents"
              className="rounded border border-slate-200 px-2 py-0.5 disabled:opacity-40 dark:border-slate-700"
              disabled={page >= pages}
              onClick={() => setPage(page + 1)}
            >
              ›
            </button>
          </div>
        ) : undefined
      }
    >
      {agents.length === 0 ? (
        <Empty>No data available</Empty>
      ) : (
        <>
          <ul className="space-y-2">
            {rows.map((a) => (
              <li key={a.agent_id} className="grid grid-cols-[8rem_1fr] items-center gap-2">
                <span title={a.name} className="truncate text-xs">
                  {shortName(a.name)}
                </span>
                <div className="space-y-0.5">
                  <HBar len={barLength(a.resolved, max, BAR_MAX, 6)} max={BAR_MAX} color={CLOSED_COLOR} value={a.resolved} label={`${a.name} resolved`} />
                  <HBar len={barLength(a.open, max, BAR_MAX, 6)} max={BAR_MAX} color={OPEN_COLOR} value={a.open} label={`${a.name} open`} />
                </div>
              </li>
            ))}
          </ul>
          <div className="mt-3">
            <Legend
              items={[
                { label: 'Resolved', color: CLOSED_COLOR },
                { label: 'Open', color: OPEN_COLOR },
              ]}
            />
          </div>
        </>
      )}
    </Panel>
  );
}

export const DUTY_TIP = 'Time checked in during the period. Click for each check-in.';

/** Column heads with their hover texts. */
export function Head({ label, tip }: { label: string; tip?: string }) {
  return (
    <Th title={tip} className="whitespace-nowrap">
      {tip ? <abbr className="no-underline">{label}</abbr> : label}
    </Th>
  );
}

export function ScoreBadge({ assigned, score }: { assigned: number; score: number }) {
  if (assigned <= 0) return <span className={MUTED}>—</span>;
  return <Pill tone={scoreTone(score)}>{Math.round(score)}</Pill>;
}

export function AgentCell({ nick, id, name }: { nick: string; id: string; name: string }) {
  return (
    <Link to={activeTicketsLink(nick, id)} title="Open this agent's active tickets" className="flex items-center gap-2 hover:underline">
      <span
        aria-hidden="true"
        className="inline-flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-violet-100 text-xs font-semibold text-violet-800 dark:bg-violet-900/60 dark:text-violet-200"
      >
        {initials(name)}
      </span>
      <span className="truncate">{name}</span>
    </Link>
  );
}

export function DutyButton({ seconds, name, onOpen }: { seconds: number | null; name: string; onOpen: () => void }) {
  return (
    <button
      type="button"
      onClick={onOpen}
      aria-label={`On duty ${dutyText(seconds)}, ${name}: show each check-in`}
      className="whitespace-nowrap rounded px-1 text-accent-fg underline"
    >
      {dutyText(seconds)}
    </button>
  );
}

function AgentDetails({ nick, agents, duty, onOpenDuty }: { nick: string; agents: AgentInsightEntry[]; duty: DutyTotal[] | null; onOpenDuty: OpenDuty }) {
  const [page, setPage] = usePage(agents);
  const pages = pageCountOf(agents.length, AGENT_PAGE_SIZE);
  const rows = agents.slice((page - 1) * AGENT_PAGE_SIZE, page * AGENT_PAGE_SIZE);
  return (
    <Panel title="Agent Details" subtitle="Performance metrics per agent">
      {agents.length === 0 ? (
        <Empty>No agents found</Empty>
      ) : (
        <>
          <Table>
            <thead>
              <tr>
                <Head label="#" />
                <Head label="Agent" />
                <Head label="On duty" tip={DUTY_TIP} />
                <Head label="Assigned" />
                <Head label="Resolved" />
                <Head label="Open" />
                <Head label="1st response" tip="Average time to the first In Progress" />
                <Head label="Resolution" tip="Average time to Resolved or Closed" />
                <Head label="Resp SLA" tip="Response SLA met" />
                <Head label="Res SLA" tip="Resolution SLA met" />
                <Head label="Over now" tip="Active tickets over an SLA right now" />
                <Head label="Score" />
              </tr>
            </thead>
            <tbody>
              {rows.map((a) => (
                <tr key={a.agent_id}>
                  <Td>{a.rank > 0 ? a.rank : '—'}</Td>
                  <Td className="min-w-40">
                    <AgentCell nick={nick} id={a.agent_id} name={a.name} />
                  </Td>
                  <Td>
                    <DutyButton seconds={dutyOf(duty, a.agent_id)} name={a.name} onOpen={() => onOpenDuty({ id: a.agent_id, name: a.name })} />
                  </Td>
                  <Td>{a.assigned}</Td>
                  <Td className={TONE_TEXT.green}>{a.resolved}</Td>
                  <Td className="text-blue-600 dark:text-blue-400">{a.open}</Td>
                  <Td className={TONE_TEXT[hourTone(a.first_response_hours)]}>{hourText(a.first_response_hours)}</Td>
                  <Td className={TONE_TEXT[hourTone(a.resolution_hours)]}>{hourText(a.resolution_hours)}</Td>
                  <Td className={TONE_TEXT[pctTone(a.response_compliance)]}>{pctText(a.response_compliance)}</Td>
                  <Td className={TONE_TEXT[pctTone(a.resolution_compliance)]}>{pctText(a.resolution_compliance)}</Td>
                  <Td className={a.breached_now > 0 ? TONE_TEXT.red : MUTED}>{a.breached_now}</Td>
                  <Td>
                    <ScoreBadge assigned={a.assigned} score={a.score} />
                  </Td>
                </tr>
              ))}
            </tbody>
          </Table>
          {pages > 1 && (
            <div className="mt-3">
              <PageButtons label="Agent pages" current={page} pages={pages} items={agentPageItems(page, pages)} onPage={setPage} />
            </div>
          )}
        </>
      )}
      <p className={cx('mt-3 text-xs', MUTED)}>
        On duty is time checked in during the period; click it for each check-in and check-out. Score out of 100: half from resolution SLA compliance, 30% from
        response SLA compliance, 20% from the share of assigned tickets resolved. Times exclude Waiting-Customer periods, the same way the SLA clocks do. Click
        an agent to open their active tickets.
      </p>
    </Panel>
  );
}
