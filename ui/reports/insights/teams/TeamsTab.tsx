// The Teams tab: the team manager, who is on duty now, and the selected team's figures.
import { useEffect, useState } from 'react';
import { cx } from '../../../kit/cx';
import { Spinner } from '../../../kit/Spinner';
import { Table, Td } from '../../../kit/Table';
import { agents as agentsFamily } from '../../../team/agents/agentsService';
import { TeamManager } from '../../../team/teams/TeamManager';
import type { Team } from '../../../team/teams/team';
import { AgentCell, DUTY_TIP, DutyButton, Head, ScoreBadge, type OpenDuty } from '../AgentsTab';
import { hourText, hourTone, pctText, pctTone, TONE_TEXT } from '../format';
import { dutyOf } from '../load';
import { CARD_TONES, MUTED } from '../pieces';
import type { DutyTotal } from '../record';
import type { TeamFiguresState } from './teamFigures';
import { dutyNow, memberRows, presenceOf, readAvailability, teamCards, type AvailabilityEntry } from './teamView';

export const AVAILABILITY_EVERY_MS = 30_000;

/** The availability of every agent, loaded now and every 30 seconds while mounted; a failure keeps the previous list. */
export function useAvailability(nick: string): AvailabilityEntry[] {
  const [list, setList] = useState<AvailabilityEntry[]>([]);
  useEffect(() => {
    const controller = new AbortController();
    const load = () =>
      agentsFamily.availability(nick, { signal: controller.signal }).then(
        (answer) => {
          if (!controller.signal.aborted && answer.success) setList(readAvailability(answer.body.data));
        },
        () => undefined,
      );
    void load();
    const timer = setInterval(() => void load(), AVAILABILITY_EVERY_MS);
    return () => {
      clearInterval(timer);
      controller.abort();
    };
  }, [nick]);
  return list;
}

/** Keeps the selection on a team of the list: the first when it names none, nothing when the list is empty. */
export function settleSelection(teams: Team[], selectedId: string): string {
  if (teams.length > 0 && !teams.some((t) => t.id === selectedId)) return teams[0]!.id;
  if (teams.length === 0) return '';
  return selectedId;
}

export interface TeamsTabProps {
  nick: string;
  teams: Team[];
  onTeamsChange: (teams: Team[]) => void;
  selectedId: string;
  onSelectedIdChange: (id: string) => void;
  figures: TeamFiguresState;
  duty: DutyTotal[] | null;
  onOpenDuty: OpenDuty;
}

export function TeamsTab({ nick, teams, onTeamsChange, selectedId, onSelectedIdChange, figures, duty, onOpenDuty }: TeamsTabProps) {
  const availability = useAvailability(nick);
  const team = teams.find((t) => t.id === selectedId) ?? null;
  let right;
  if (!team)
    right = (
      <p className={cx('rounded-lg border border-dashed border-slate-300 p-6 text-sm dark:border-slate-700', MUTED)}>
        Create a team and add agents to see their open and closed tickets here.
      </p>
    );
  else if (figures.loading && !figures.insight)
    right = (
      <div className="flex items-center gap-2 p-6 text-sm">
        <Spinner label="Loading team…" />
        <span aria-hidden="true">Loading team…</span>
      </div>
    );
  else if (figures.error)
    right = (
      <p role="alert" className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-800 dark:border-red-800 dark:bg-red-950 dark:text-red-200">
        {figures.error}
      </p>
    );
  else right = <TeamView nick={nick} team={team} agents={figures.insight?.agents ?? []} availability={availability} duty={duty} onOpenDuty={onOpenDuty} />;
  return (
    <div className="grid gap-4 lg:grid-cols-[minmax(300px,380px)_1fr]">
      <div className="min-w-0 space-y-4">
        <TeamManager nick={nick} teams={teams} onTeamsChange={onTeamsChange} selectedId={selectedId} onSelectedIdChange={onSelectedIdChange} />
        <OnDutyNow list={availability} />
      </div>
      <div className="min-w-0">{right}</div>
    </div>
  );
}

export function OnDutyNow({ list }: { list: AvailabilityEntry[] }) {
  const { onDuty, closed } = dutyNow(list);
  return (
    <section aria-labelledby="on-duty-now" className="space-y-2 rounded-lg border border-slate-200 p-4 dark:border-slate-700">
      <h2 id="on-duty-now" className="text-lg font-semibold">
        On duty now
      </h2>
      <p className={cx('text-xs', MUTED)}>
        New unassigned tickets, from WhatsApp or anywhere else, notify the agents who are checked in with Tavrix open. When nobody is, the organization owners
        are notified.
      </p>
      {onDuty.length === 0 ? (
        <p className="text-sm text-amber-800 dark:text-amber-300">Nobody is on duty right now: owners get new tickets.</p>
      ) : (
        <ul aria-label="On duty now" className="space-y-1 text-sm">
          {onDuty.map((name, i) => (
            <li key={`${name}${i}`} className="flex items-center gap-2">
              <span aria-hidden="true" className="inline-block h-2 w-2 rounded-full bg-emerald-500" />
              {name}
            </li>
          ))}
        </ul>
      )}
      {closed.length > 0 && <p className={cx('text-xs', MUTED)}>{`Checked in but Tavrix closed: ${closed.join(', ')}`}</p>}
    </section>
  );
}

const DOT: Record<string, string> = {
  green: 'bg-emerald-500',
  amber: 'bg-amber-500',
  grey: 'bg-slate-400',
  light: 'bg-slate-200 dark:bg-slate-700',
};

function TeamView({
  nick,
  team,
  agents,
  availability,
  duty,
  onOpenDuty,
}: {
  nick: string;
  team: Team;
  agents: Parameters<typeof memberRows>[1];
  availability: AvailabilityEntry[];
  duty: DutyTotal[] | null;
  onOpenDuty: OpenDuty;
}) {
  const rows = memberRows(team, agents);
  const cards = teamCards(team, rows, availability, duty);
  return (
    <section aria-labelledby="team-view-title" className="space-y-4">
      <div>
        <h2 id="team-view-title" className="text-lg font-semibold">
          {team.name}
        </h2>
        <p className={cx('text-sm', MUTED)}>Tickets created in the selected period and assigned to this team's agents.</p>
      </div>
      <dl className="grid grid-cols-2 gap-3 sm:grid-cols-3 xl:grid-cols-5">
        {cards.map((c) => (
          <div key={c.label} className="rounded-lg border border-slate-200 bg-white p-3 dark:border-slate-700 dark:bg-slate-900">
            <dt className={cx('text-xs', MUTED)}>{c.label}</dt>
            <dd className={cx('text-xl font-semibold', CARD_TONES[c.tone])}>{c.value}</dd>
          </div>
        ))}
      </dl>
      {team.member_count === 0 ? (
        <p className={cx('rounded-lg border border-dashed border-slate-300 p-6 text-sm dark:border-slate-700', MUTED)}>
          No agents in this team yet. Use the people button next to the team to add agents.
        </p>
      ) : (
        <Table aria-label={`Agents of ${team.name}`}>
          <thead>
            <tr>
              <Head label="Agent" />
              <Head label="Status" />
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
            {rows.map((r) => {
              const presence = presenceOf(availability.find((e) => e.agent_id === r.id));
              return (
                <tr key={r.id}>
                  <Td className="min-w-40">
                    <AgentCell nick={nick} id={r.id} name={r.name} />
                  </Td>
                  <Td title={presence.hover || undefined} className="whitespace-nowrap">
                    <span className="inline-flex items-center gap-1.5">
                      <span aria-hidden="true" className={cx('inline-block h-2 w-2 rounded-full', DOT[presence.color])} />
                      {presence.label}
                    </span>
                  </Td>
                  <Td>
                    <DutyButton seconds={dutyOf(duty, r.id)} name={r.name} onOpen={() => onOpenDuty({ id: r.id, name: r.name })} />
                  </Td>
                  <Td>{r.assigned}</Td>
                  <Td className={TONE_TEXT.green}>{r.resolved}</Td>
                  <Td className="text-blue-600 dark:text-blue-400">{r.open}</Td>
                  <Td className={TONE_TEXT[hourTone(r.first_response_hours)]}>{hourText(r.first_response_hours)}</Td>
                  <Td className={TONE_TEXT[hourTone(r.resolution_hours)]}>{hourText(r.resolution_hours)}</Td>
                  <Td className={TONE_TEXT[pctTone(r.response_compliance)]}>{pctText(r.response_compliance)}</Td>
                  <Td className={TONE_TEXT[pctTone(r.resolution_compliance)]}>{pctText(r.resolution_compliance)}</Td>
                  <Td className={r.breached_now > 0 ? TONE_TEXT.red : MUTED}>{r.breached_now}</Td>
                  <Td>
                    <ScoreBadge assigned={r.assigned} score={r.score} />
                  </Td>
                </tr>
              );
            })}
          </tbody>
        </Table>
      )}
      <p className={cx('text-xs', MUTED)}>
        On duty is time checked in during the period; click it for each check-in and check-out. Resolved means status Resolved or Closed; Open is any other
        status. Score out of 100: half from resolution SLA compliance, 30% from response SLA compliance, 20% from the share of assigned tickets resolved. Times
        exclude Waiting-Customer periods. Click an agent to open their active tickets.
      </p>
    </section>
  );
}
