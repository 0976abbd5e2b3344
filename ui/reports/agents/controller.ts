// The agent report's loading: the agents and statuses, then every agent's
// tickets for the date range (five agents at a time), or one agent's tickets
// in the agent view. Any new range, view or refresh aborts the load in flight.
import { isAbort, type TenantAnswer } from '../../session';
import { loadAgentTickets, loadTeam } from './loader';
import { agentQuery, agentRow, readProfiles, readStatuses, type AgentProfile, type AgentRow, type AgentTicket, type OrgStatus } from './model';

export const OVERVIEW_FAILED = 'Failed to load team overview.';
export const AGENT_FAILED = 'Failed to load agent tickets.';

export interface Services {
  agents: (signal: AbortSignal) => Promise<TenantAnswer>;
  statuses: (signal: AbortSignal) => Promise<TenantAnswer>;
  report: (query: ReturnType<typeof agentQuery>, signal: AbortSignal) => Promise<TenantAnswer>;
}

export interface AgentReportState {
  agents: AgentProfile[];
  statuses: OrgStatus[];
  listsReady: boolean;
  view: 'overview' | 'agent';
  selected: string;
  from: string;
  to: string;
  /** The ticket table's priority filter, sent with every later query until cleared. */
  priority: string;
  rows: Map<string, AgentRow>;
  loading: boolean;
  error: string;
  /** The agent view's tickets. */
  tickets: AgentTicket[];
}

export class AgentReportModel {
  private state: AgentReportState = {
    agents: [],
    statuses: [],
    listsReady: false,
    view: 'overview',
    selected: '',
    from: '',
    to: '',
    priority: '',
    rows: new Map(),
    loading: true,
    error: '',
    tickets: [],
  };
  private listeners = new Set<() => void>();
  private controller: AbortController | null = null;
  private lists = new AbortController();

  constructor(private readonly services: Services) {}

  getSnapshot = (): AgentReportState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<AgentReportState>) {
    this.state = { ...this.state, ...patch };
    for (const l of [...this.listeners]) l();
  }

  /** The two lists in parallel; a failing one stays empty. Then the overview. */
  async start(): Promise<void> {
    const { signal } = this.lists;
    const read = async <T>(call: (s: AbortSignal) => Promise<TenantAnswer>, parse: (body: unknown) => T[]): Promise<T[]> => {
      try {
        const a = await call(signal);
        return a.success ? parse(a.body) : [];
      } catch {
        return [];
      }
    };
    const [agents, statuses] = await Promise.all([read(this.services.agents, readProfiles), read(this.services.statuses, readStatuses)]);
    if (signal.aborted) return;
    this.set({ agents, statuses, listsReady: true });
    await this.reload();
  }

  private fresh(): AbortSignal {
    this.controller?.abort();
    this.controller = new AbortController();
    return this.controller.signal;
  }

  private loadOne(agentId: string, signal: AbortSignal) {
    const { from, to, priority } = this.state;
    return loadAgentTickets((page, s) => this.services.report(agentQuery(agentId, from, to, priority, page), s), signal);
  }

  /** Loads what the current view shows: the whole team, or the selected agent. */
  reload(): Promise<void> {
    return this.state.view === 'agent' ? this.loadAgent() : this.loadOverview();
  }

  private async loadOverview(): Promise<void> {
    const signal = this.fresh();
    const { agents, statuses } = this.state;
    if (agents.length === 0) {
      this.set({ loading: false, rows: new Map() });
      return;
    }
    this.set({ loading: true, error: '' });
    try {
      const lists = await loadTeam(agents, (a, s) => this.loadOne(a.id, s), signal);
      if (signal.aborted) return;
      this.set({ loading: false, rows: new Map(agents.map((a, i) => [a.id, agentRow(lists[i], statuses)])) });
    } catch (e) {
      if (signal.aborted || isAbort(e)) return;
      this.set({ loading: false, error: e instanceof Error && e.message ? e.message : OVERVIEW_FAILED });
    }
  }

  private async loadAgent(): Promise<void> {
    const signal = this.fresh();
    this.set({ loading: true, error: '', tickets: [] });
    try {
      const tickets = await this.loadOne(this.state.selected, signal);
      if (signal.aborted) return;
      this.set({ loading: false, tickets });
    } catch (e) {
      if (signal.aborted || isAbort(e)) return;
      this.set({ loading: false, error: AGENT_FAILED });
    }
  }

  setDates(from: string, to: string): Promise<void> {
    this.set({ from, to });
    return this.reload();
  }

  setPriority(priority: string): void {
    this.set({ priority });
  }

  /** The agent view: the overview's tickets when it holds any, else a load of its own. */
  openAgent(agentId: string): Promise<void> {
    const known = this.state.rows.get(agentId);
    this.set({ view: 'agent', selected: agentId });
    if (known && known.tickets.length > 0) {
      this.controller?.abort();
      this.set({ tickets: known.tickets, loading: false, error: '' });
      return Promise.resolve();
    }
    return this.loadAgent();
  }

  /** Back to the overview as last loaded. */
  backToOverview(): void {
    this.controller?.abort();
    this.set({ view: 'overview', loading: false, error: '' });
  }

  dispose(): void {
    this.lists.abort();
    this.controller?.abort();
    this.listeners.clear();
  }
}
