// The insights screen: the period choice, then five tabs over the period's records.
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { useParams } from 'react-router';
import { Tabs } from 'radix-ui';
import Check from 'lucide-react/icons/check';
import ChevronDown from 'lucide-react/icons/chevron-down';
import { cx } from '../../kit/cx';
import { Input } from '../../kit/Input';
import { Menu, MenuItem } from '../../kit/Menu';
import { Spinner } from '../../kit/Spinner';
import { PermissionGate } from '../../shell/PermissionGate';
import type { Team } from '../../team/teams/team';
import { AgentsTab } from './AgentsTab';
import { insightsService } from './insightsService';
import { LOAD_FAILED, useDutyTotals, useInsights } from './load';
import { ParticipantsTab } from './ParticipantsTab';
import { derivedQuery, initialPeriod, periodLabel, RANGE_CHOICES, withBound, type Period } from './period';
import { MUTED } from './pieces';
import { SlaTab } from './SlaTab';
import { DutyDialog, type DutyAgent } from './teams/DutyDialog';
import { createTeamFigures } from './teams/teamFigures';
import { settleSelection, TeamsTab } from './teams/TeamsTab';
import { TicketsTab } from './TicketsTab';

export function Component() {
  return (
    <PermissionGate page="insights">
      <InsightsScreen />
    </PermissionGate>
  );
}

const TABS = [
  ['tickets', 'Tickets'],
  ['agents', 'Agents'],
  ['teams', 'Teams'],
  ['participants', 'Participants'],
  ['sla', 'SLA'],
] as const;

function InsightsScreen() {
  const nick = useParams().organization_nickname ?? '';
  const [period, setPeriod] = useState<Period>(() => initialPeriod());
  const [tab, setTab] = useState<string>('tickets');
  const state = useInsights(nick, period);
  const duty = useDutyTotals(nick, period);
  const query = derivedQuery(period);

  // Held here so that they outlive switches between tabs.
  const [teams, setTeams] = useState<Team[]>([]);
  const [selectedId, setSelectedId] = useState('');
  const figures = useMemo(() => createTeamFigures((teamId, q) => insightsService.agents(nick, q, teamId)), [nick]);
  const teamState = useSyncExternalStore(figures.subscribe, figures.getSnapshot);
  const [dialog, setDialog] = useState<{ agent: DutyAgent | null; open: boolean; opening: number }>({ agent: null, open: false, opening: 0 });

  const { range, from, to, day } = period;
  useEffect(() => {
    void figures.load(selectedId, derivedQuery({ range, from, to, day }));
  }, [figures, range, from, to, day, teams, selectedId]);

  const onTeamsChange = (next: Team[]) => {
    setTeams(next);
    setSelectedId((id) => settleSelection(next, id));
  };
  const openDuty = (agent: DutyAgent) => setDialog((d) => ({ agent, open: true, opening: d.opening + 1 }));

  let content;
  if (state.kind === 'loading')
    content = (
      <div className="flex items-center justify-center gap-2 p-12 text-sm">
        <Spinner label="Loading insights…" />
        <span aria-hidden="true">Loading insights…</span>
      </div>
    );
  else if (state.kind === 'error')
    content = (
      <p role="alert" className="rounded-lg border border-red-200 bg-red-50 p-4 text-sm text-red-800 dark:border-red-800 dark:bg-red-950 dark:text-red-200">
        {LOAD_FAILED}
      </p>
    );
  else {
    const r = state.records;
    content = (
      <>
        <Tabs.Content value="tickets" className="pt-4 focus:outline-none">
          <TicketsTab nick={nick} record={r.tickets} onPickDay={(iso) => iso && setPeriod((p) => ({ ...p, range: 'day', day: iso }))} />
        </Tabs.Content>
        <Tabs.Content value="agents" className="pt-4 focus:outline-none">
          <AgentsTab nick={nick} agents={r.agents.agents} duty={duty} onOpenDuty={openDuty} />
        </Tabs.Content>
        <Tabs.Content value="teams" className="pt-4 focus:outline-none">
          <TeamsTab
            nick={nick}
            teams={teams}
            onTeamsChange={onTeamsChange}
            selectedId={selectedId}
            onSelectedIdChange={setSelectedId}
            figures={teamState}
            duty={duty}
            onOpenDuty={openDuty}
          />
        </Tabs.Content>
        <Tabs.Content value="participants" className="pt-4 focus:outline-none">
          <ParticipantsTab record={r.participants} />
        </Tabs.Content>
        <Tabs.Content value="sla" className="pt-4 focus:outline-none">
          <SlaTab nick={nick} record={r.sla} />
        </Tabs.Content>
      </>
    );
  }

  return (
    <div className="mx-auto w-full max-w-7xl space-y-4 p-4 md:p-6">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-semibold">Insights</h1>
          <p className={cx('text-sm', MUTED)}>Analytics &amp; performance reports</p>
        </div>
        <PeriodButton period={period} onChoose={(key) => setPeriod((p) => ({ ...p, range: key }))} />
      </header>
      {period.range === 'custom_range' && (
        <div className="flex flex-wrap items-end gap-3 rounded-lg border border-slate-200 p-3 dark:border-slate-700">
          <label className="text-sm">
            <span className={cx('block text-xs', MUTED)}>From</span>
            <Input type="date" value={period.from} max={period.to} onChange={(e) => setPeriod((p) => withBound(p, 'from', e.target.value))} />
          </label>
          <label className="text-sm">
            <span className={cx('block text-xs', MUTED)}>To</span>
            <Input type="date" value={period.to} min={period.from} onChange={(e) => setPeriod((p) => withBound(p, 'to', e.target.value))} />
          </label>
          <p className={cx('text-xs', MUTED)}>Click a day in the trend chart to open that day's overview.</p>
        </div>
      )}
      <Tabs.Root value={tab} onValueChange={setTab}>
        <Tabs.List aria-label="Insights sections" className="flex gap-1 overflow-x-auto border-b border-slate-200 dark:border-slate-700">
          {TABS.map(([value, label]) => (
            <Tabs.Trigger
              key={value}
              value={value}
              className="-mb-px whitespace-nowrap border-b-2 border-transparent px-3 py-2 text-sm font-medium text-slate-600 data-[state=active]:border-violet-600 data-[state=active]:text-violet-700 dark:text-slate-300 dark:data-[state=active]:text-violet-300"
            >
              {label}
            </Tabs.Trigger>
          ))}
        </Tabs.List>
        {content}
      </Tabs.Root>
      <DutyDialog
        nick={nick}
        agent={dialog.agent}
        query={query}
        open={dialog.open}
        opening={dialog.opening}
        onOpenChange={(open) => setDialog((d) => ({ ...d, open }))}
      />
    </div>
  );
}

function PeriodButton({ period, onChoose }: { period: Period; onChoose: (key: Period['range']) => void }) {
  return (
    <Menu
      label="Period"
      align="end"
      trigger={
        <button
          type="button"
          aria-label={`Period: ${periodLabel(period)}`}
          className="inline-flex h-10 items-center gap-2 rounded-md border border-slate-300 bg-white px-3 text-sm font-medium hover:bg-slate-50 dark:border-slate-600 dark:bg-slate-900 dark:hover:bg-slate-800"
        >
          {periodLabel(period)}
          <ChevronDown size={16} aria-hidden="true" />
        </button>
      }
    >
      {RANGE_CHOICES.map((c) => (
        <MenuItem key={c.key} onSelect={() => onChoose(c.key)}>
          <span className="inline-flex w-4 justify-center">{period.range === c.key && <Check size={14} aria-hidden="true" />}</span>
          {c.label}
        </MenuItem>
      ))}
    </Menu>
  );
}
