// Loading the insights screen: the four records of a period at once, and the
// duty totals of its derived query on their own.
import { useEffect, useState } from 'react';
import type { TenantAnswer } from '../../session';
import { agents as agentsFamily } from '../../team/agents/agentsService';
import { insightsService } from './insightsService';
import { derivedQuery, dutyRange, queryKey, type Period } from './period';
import {
  readAgentInsight,
  readDutyTotals,
  readParticipantInsight,
  readSlaInsight,
  readTicketInsight,
  type AgentInsightEntry,
  type DutyTotal,
  type ParticipantInsight,
  type SlaInsight,
  type TicketInsight,
} from './record';

export const LOAD_FAILED = 'Failed to load insights';

export interface InsightRecords {
  tickets: TicketInsight;
  agents: { agents: AgentInsightEntry[] };
  participants: ParticipantInsight;
  sla: SlaInsight;
}

const dataOrThrow = (answer: TenantAnswer): unknown => {
  if (!answer.success) throw new Error(LOAD_FAILED);
  return answer.body.data;
};

/** The four records of a period; rejects when any of them fails. */
export async function loadInsights(nick: string, period: Period, signal?: AbortSignal): Promise<InsightRecords> {
  const o = { signal };
  const [tickets, agents, participants, sla] = await Promise.all([
    insightsService.tickets(nick, period, o),
    insightsService.agents(nick, derivedQuery(period), undefined, o),
    insightsService.participants(nick, period, o),
    insightsService.sla(nick, period, o),
  ]);
  return {
    tickets: readTicketInsight(dataOrThrow(tickets)),
    agents: readAgentInsight(dataOrThrow(agents)),
    participants: readParticipantInsight(dataOrThrow(participants)),
    sla: readSlaInsight(dataOrThrow(sla)),
  };
}

export const periodKey = (p: Period): string => `${p.range}\u0000${p.from}\u0000${p.to}\u0000${p.day}`;

export type InsightsState = { kind: 'loading' } | { kind: 'error' } | { kind: 'ready'; records: InsightRecords };

/** The records of the current period; replaced on every period change. */
export function useInsights(nick: string, period: Period): InsightsState {
  const key = `${nick}\u0000${periodKey(period)}`;
  const [result, setResult] = useState<{ key: string; state: InsightsState }>({ key: '', state: { kind: 'loading' } });
  useEffect(() => {
    const controller = new AbortController();
    loadInsights(nick, period, controller.signal).then(
      (records) => {
        if (!controller.signal.aborted) setResult({ key, state: { kind: 'ready', records } });
      },
      () => {
        if (!controller.signal.aborted) setResult({ key, state: { kind: 'error' } });
      },
    );
    return () => controller.abort();
    // The key names the period completely.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return result.key === key ? result.state : { kind: 'loading' };
}

/** The duty totals of the derived query; null while unknown or after a failure (every figure then reads "—"). */
export function useDutyTotals(nick: string, period: Period): DutyTotal[] | null {
  const q = derivedQuery(period);
  const key = `${nick}\u0000${queryKey(q)}`;
  const [result, setResult] = useState<{ key: string; totals: DutyTotal[] | null }>({ key: '', totals: null });
  useEffect(() => {
    const controller = new AbortController();
    agentsFamily.duty(nick, dutyRange(q), { signal: controller.signal }).then(
      (answer) => {
        if (!controller.signal.aborted) setResult({ key, totals: answer.success ? readDutyTotals(answer.body.data) : null });
      },
      () => {
        if (!controller.signal.aborted) setResult({ key, totals: null });
      },
    );
    return () => controller.abort();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return result.key === key ? result.totals : null;
}

/** An agent's duty seconds; null when the totals are unavailable. */
export function dutyOf(totals: DutyTotal[] | null, agentId: string): number | null {
  if (!totals) return null;
  return totals.find((d) => d.agent_id === agentId)?.on_duty_seconds ?? 0;
}
