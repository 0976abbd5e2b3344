// The ticket detail's state and requests, apart from React: loading a ticket
// (answers for an earlier ticket dropped), refreshing it from the hub, after a
// hub reconnect and on a return to the window, the status control, the
// self-assign prompt, forwarding, participants and linked work.
import { confirmed } from '../api';
import { forgetTicket } from '../chat/drafts';
import { hubConnected, onTicketHubMessage } from '../hub/hub';
import { ticketStatuses } from '../statuses/ticketStatusService';
import { tickets } from '../ticketsService';
import { ticketSettings } from '../settings/ticketSettingsService';
import { links as linksApi, participants as participantsApi } from './detailService';
import { emptyView, isMoveBack, slaOf, type HistoryEntry, type Link, type Participant, type StatusOption, type TicketView } from './model';
import { answerMessage } from '../../session';

export const HUB_REFRESH = new Set(['TICKET_UPDATED', 'SLA_NEARING', 'SLA_BREACH', 'TICKET_ASSIGNED']);

export interface DetailSettings {
  show_open_confirmation: boolean;
  assign_status_id: string;
}

export interface DetailState {
  ticketId: string;
  view: TicketView;
  /** The ticket record arrived. */
  loaded: boolean;
  /** The address names no ticket of this organization. */
  missing: boolean;
  history: HistoryEntry[];
  historyLoading: boolean;
  people: Participant[];
  peopleLoading: boolean;
  links: Link[];
  options: StatusOption[];
  settings: DetailSettings;
  /** Raised whenever the conversation should reload its history. */
  refreshTrigger: number;
  selfAssign: boolean;
  assigning: boolean;
}

export type Notify = (text: string, kind: 'info' | 'success' | 'warning' | 'error') => void;

export interface DetailDeps {
  tickets: Pick<typeof tickets, 'get' | 'open' | 'assign' | 'assignSelf' | 'updateStatus' | 'statusHistory'>;
  statuses: Pick<typeof ticketStatuses, 'filter'>;
  settings: Pick<typeof ticketSettings, 'get'>;
  participants: Pick<typeof participantsApi, 'listTicketParticipants' | 'deleteTicketParticipant'>;
  links: Pick<typeof linksApi, 'list'>;
  notify: Notify;
  forget: (nick: string, ticketId: string) => void;
}

/** As many as the conversation's mentions and read receipts look at. */
export const PEOPLE_LIMIT = 50;

const DEFAULT_SETTINGS: DetailSettings = { show_open_confirmation: true, assign_status_id: '' };

const defaultDeps = (notify: Notify): DetailDeps => ({
  tickets,
  statuses: ticketStatuses,
  settings: ticketSettings,
  participants: participantsApi,
  links: linksApi,
  notify,
  forget: (nick, id) => forgetTicket(localStorage, nick, id),
});

type Listener = () => void;

export class DetailController {
  private state: DetailState;
  private readonly listeners = new Set<Listener>();
  private readonly cleanups: (() => void)[] = [];
  private settingsReady: Promise<DetailSettings> = Promise.resolve(DEFAULT_SETTINGS);
  private editBusy = false;
  /** The participants read under way, shared by everyone asking meanwhile. */
  private peopleRead: { id: string; done: Promise<Participant[]> } | null = null;
  private readonly d: DetailDeps;

  constructor(
    private readonly nick: string,
    deps: Partial<DetailDeps> & { notify: Notify },
  ) {
    this.d = { ...defaultDeps(deps.notify), ...deps };
    this.state = {
      ticketId: '',
      view: emptyView(''),
      loaded: false,
      missing: false,
      history: [],
      historyLoading: false,
      people: [],
      peopleLoading: false,
      links: [],
      options: [],
      settings: DEFAULT_SETTINGS,
      refreshTrigger: 0,
      selfAssign: false,
      assigning: false,
    };
  }

  get = (): DetailState => this.state;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<DetailState> | ((s: DetailState) => Partial<DetailState>)) {
    const p = typeof patch === 'function' ? patch(this.state) : patch;
    this.state = { ...this.state, ...p };
    for (const l of this.listeners) l();
  }

  /** Whether an answer started for `id` still belongs to the shown ticket. */
  private alive(id: string) {
    return this.state.ticketId === id;
  }

  private bump() {
    this.set((s) => ({ refreshTrigger: s.refreshTrigger + 1 }));
  }

  // --- life cycle ----------------------------------------------------------------

  /** Once per screen: status options, ticket settings, and what makes the ticket read again. */
  start(): void {
    const nick = this.nick;
    this.d.statuses
      .filter(nick, 1, 10)
      .then((a) => a.success && this.set({ options: a.value }))
      .catch((e: unknown) => console.error('Error fetching ticket details:', e));
    this.settingsReady = this.d.settings
      .get(nick)
      .then((a) => {
        if (!a.success) return DEFAULT_SETTINGS;
        const s = { show_open_confirmation: a.value.show_open_confirmation, assign_status_id: a.value.assign_status_id ?? '' };
        this.set({ settings: s });
        return s;
      })
      .catch((e: unknown) => {
        console.error('Error fetching ticket details:', e);
        return DEFAULT_SETTINGS;
      });
    this.cleanups.push(
      onTicketHubMessage((m) => {
        if (!HUB_REFRESH.has(m.type)) return;
        const data = (m.data ?? {}) as Record<string, unknown>;
        const id = String(data.id ?? data.ticket_id ?? '');
        if (id === this.state.ticketId) this.refreshUnlessEditing();
      }),
    );
    // Events sent while the hub was down or the window hidden are missed: read the ticket again.
    let up = hubConnected.get();
    let lost = false;
    this.cleanups.push(
      hubConnected.subscribe((connected) => {
        if (up && !connected) lost = true;
        if (connected && lost) {
          lost = false;
          this.refreshUnlessEditing();
        }
        up = connected;
      }),
    );
    if (typeof document !== 'undefined') {
      let hidden = document.visibilityState === 'hidden';
      const onVisibility = () => {
        const nowHidden = document.visibilityState === 'hidden';
        if (hidden && !nowHidden) this.refreshUnlessEditing();
        hidden = nowHidden;
      };
      document.addEventListener('visibilitychange', onVisibility);
      this.cleanups.push(() => document.removeEventListener('visibilitychange', onVisibility));
    }
  }

  stop(): void {
    for (const c of this.cleanups.splice(0)) c();
    // Late answers find no ticket to write to.
    this.state = { ...this.state, ticketId: '' };
  }

  /** The edit dialog is open or saving: hub events leave the ticket alone. */
  setEditBusy(busy: boolean): void {
    this.editBusy = busy;
  }

  private refreshUnlessEditing() {
    if (!this.editBusy) void this.refresh();
  }

  // --- loading ---------------------------------------------------------------------

  /** Shows another ticket: everything of the previous one goes, its late answers are dropped. */
  async load(id: string): Promise<void> {
    const nick = this.nick;
    this.set((s) => ({
      ticketId: id,
      view: emptyView(id),
      loaded: false,
      missing: false,
      history: [],
      people: [],
      links: [],
      selfAssign: false,
      refreshTrigger: s.refreshTrigger + 1,
    }));
    void this.loadLinks(id);
    try {
      const a = await this.d.tickets.get(nick, id);
      if (!this.alive(id)) return;
      if (!a.success) {
        if (a.status === 404 || a.status === 400) {
          this.set({ missing: true });
          this.d.forget(nick, id);
        }
        return;
      }
      const v = a.value;
      this.set({ view: v, loaded: true });
      const [list] = await Promise.all([this.loadPeople(id), this.loadHistory(id)]);
      if (!this.alive(id)) return;
      const match = v.assignee_id ? list.find((p) => p.user_id === v.assignee_id || (v.assignee_user_id && p.user_id === v.assignee_user_id)) : undefined;
      if (match?.user_name) this.set((s) => ({ view: { ...s.view, assignee_name: match.user_name } }));
      const o = await this.d.tickets.open(nick, id);
      if (!this.alive(id)) return;
      const isAgent = o.value.is_agent;
      // The prompt waits for the settings, so a slow settings answer cannot let it through.
      const s = await this.settingsReady;
      if (!this.alive(id)) return;
      if (!v.assignee_id && isAgent && s.show_open_confirmation !== false) this.set({ selfAssign: true });
    } catch (e) {
      console.error('Error fetching ticket details:', e);
    }
  }

  async loadHistory(id = this.state.ticketId): Promise<void> {
    this.set({ historyLoading: true });
    try {
      const a = await this.d.tickets.statusHistory(this.nick, id);
      if (this.alive(id) && a.success) this.set({ history: a.value });
    } catch (e) {
      console.error('Error fetching ticket details:', e);
    } finally {
      if (this.alive(id)) this.set({ historyLoading: false });
    }
  }

  /** Reads the participants; a read of the same ticket still under way is shared, not repeated. */
  loadPeople(id = this.state.ticketId): Promise<Participant[]> {
    if (this.peopleRead?.id === id) return this.peopleRead.done;
    const read = { id, done: this.readPeople(id) };
    this.peopleRead = read;
    void read.done.finally(() => {
      if (this.peopleRead === read) this.peopleRead = null;
    });
    return read.done;
  }

  /** The conversation's read receipts and mentions take the detail's list: one request serves both. */
  async sharedPeople(id: string): Promise<Participant[]> {
    await this.loadPeople(id);
    if (!this.alive(id)) throw new Error('Another ticket is shown');
    return this.state.people;
  }

  private async readPeople(id: string): Promise<Participant[]> {
    this.set({ peopleLoading: true });
    try {
      const a = await this.d.participants.listTicketParticipants(this.nick, id, 1, PEOPLE_LIMIT);
      if (!this.alive(id)) return [];
      const list = a.success ? a.value : [];
      if (a.success) this.set({ people: list });
      return list;
    } catch (e) {
      console.error('Error fetching ticket details:', e);
      return [];
    } finally {
      if (this.alive(id)) this.set({ peopleLoading: false });
    }
  }

  async loadLinks(id = this.state.ticketId): Promise<void> {
    try {
      const a = await this.d.links.list(this.nick, id);
      if (this.alive(id)) this.set({ links: a.success ? a.value : [] });
    } catch {
      if (this.alive(id)) this.set({ links: [] });
    }
  }

  /** Takes status, assignee, SLA and status id from a fresh read (everything when `full`). */
  private async takeFresh(id: string, full: boolean): Promise<void> {
    const a = await this.d.tickets.get(this.nick, id);
    if (!this.alive(id) || !a.success) return;
    const fresh = a.value;
    this.set((s) => ({
      view: full
        ? { ...fresh }
        : {
            ...s.view,
            status: fresh.status,
            assignee_id: fresh.assignee_id,
            assignee_user_id: fresh.assignee_user_id,
            assignee_name: fresh.assignee_name,
            ticket_status_id: fresh.ticket_status_id,
            ...slaOf(fresh),
          },
    }));
  }

  async refresh(): Promise<void> {
    const id = this.state.ticketId;
    if (!id || this.state.missing) return;
    try {
      await this.takeFresh(id, true);
      await Promise.all([this.loadPeople(id), this.loadHistory(id)]);
    } catch (e) {
      console.error('Ticket refresh failed:', e);
    }
  }

  /** After an edit was saved: the ticket again, and the conversation. */
  saved(): void {
    void this.refresh();
    this.bump();
  }

  /** After passing to a project: the ticket, its history and links (the new issue locks the status). */
  passed(): void {
    const id = this.state.ticketId;
    void this.refresh();
    void this.loadHistory(id);
    void this.loadLinks(id);
  }

  replaceLink(fresh: Link): void {
    this.set((s) => ({ links: s.links.map((l) => (l.id === fresh.id ? fresh : l)) }));
  }

  // --- actions ---------------------------------------------------------------------

  async chooseStatus(o: StatusOption): Promise<void> {
    const id = this.state.ticketId;
    if (isMoveBack(o.id, this.state.options, this.state.history)) {
      this.d.notify('This ticket cannot be moved back to Open once it has progressed.', 'warning');
      return;
    }
    try {
      const a = await this.d.tickets.updateStatus(this.nick, id, o.id);
      if (!this.alive(id)) return;
      if (!a.success) {
        this.d.notify(answerMessage(a, 'Failed to update status'), 'error');
        return;
      }
      const change = a.value;
      this.set((s) => ({
        view: { ...s.view, ...slaOf(change), ticket_status_id: o.id, status: change.ticket_status_name || o.name },
      }));
      this.bump();
      void this.loadHistory(id);
    } catch (e) {
      console.error('Status update failed:', e);
    }
  }

  dismissSelfAssign(): void {
    this.set({ selfAssign: false });
  }

  async acceptSelfAssign(): Promise<void> {
    const id = this.state.ticketId;
    const settings = this.state.settings;
    this.set({ assigning: true });
    try {
      const a = await this.d.tickets.assignSelf(this.nick, id);
      if (confirmed(a)) {
        await this.takeFresh(id, false);
        void this.loadHistory(id);
      }
      if (settings.assign_status_id) {
        try {
          const s = await this.d.tickets.updateStatus(this.nick, id, settings.assign_status_id);
          if (confirmed(s) && this.alive(id)) {
            const change = s.value;
            this.set((st) => ({
              view: { ...st.view, ticket_status_id: settings.assign_status_id, status: change.ticket_status_name || change.status_name || st.view.status },
            }));
            void this.loadHistory(id);
          }
        } catch {
          // best effort: the assignment stands
        }
      }
      this.bump();
      void this.loadPeople(id);
    } catch (e) {
      console.error('Assign self error:', e);
    } finally {
      this.set({ assigning: false, selfAssign: false });
    }
  }

  /** Assigns the ticket to another agent; true when it was done. */
  async forward(agent: { id: string; name: string }): Promise<boolean> {
    const id = this.state.ticketId;
    try {
      const a = await this.d.tickets.assign(this.nick, id, agent.id);
      if (!a.success) {
        this.d.notify(answerMessage(a, 'Failed to assign agent'), 'error');
        return false;
      }
      if (!confirmed(a)) return false;
      this.set((s) => ({ view: { ...s.view, assignee_id: agent.id, assignee_name: agent.name } }));
      await this.takeFresh(id, false);
      void this.loadHistory(id);
      this.bump();
      void this.loadPeople(id);
      return true;
    } catch (e) {
      console.error('Forward error:', e);
      return false;
    }
  }

  /** Removes a participant (the caller has asked first). */
  async removeParticipant(p: Participant): Promise<void> {
    try {
      const a = await this.d.participants.deleteTicketParticipant(this.nick, this.state.ticketId, p.id);
      if (a.success) this.set((s) => ({ people: s.people.filter((x) => x.id !== p.id) }));
      else console.error('Delete failed', answerMessage(a, ''));
    } catch (e) {
      console.error('Delete failed', e);
    }
  }
}
