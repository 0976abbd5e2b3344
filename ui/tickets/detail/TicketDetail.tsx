import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useNavigate, useParams, useSearchParams } from 'react-router';
import { ArrowLeft, ChevronDown, ChevronUp, Copy, Forward, Maximize2, Minimize2, MoreHorizontal, X } from 'lucide-react';
import { Badge, Button, Dialog, Menu, MenuItem, Sheet, cx } from '../../kit';
import { currentBearer, getUser } from '../../session';
import { answerMessage, confirmed } from '../api';
import { ChatComponent } from '../chat';
import { CustomFieldChips, chipValues } from '../CustomFieldChips';
import { onTicketHubMessage } from '../hub';
import { ticketStatuses } from '../statuses/ticketStatusService';
import { PRIORITY_LABELS, ticketTitle } from '../ticket';
import { tickets } from '../ticketsService';
import { askConfirm, showToast } from '../ui';
import { detailLookups, links as linksApi, participants as participantsApi } from './detailService';
import { EditTicketDialog } from './EditTicketDialog';
import { ForwardDialog, type AgentChoice } from './ForwardDialog';
import { LinkedWork, LiveDetailsDialog } from './LinkedWork';
import {
  customerLabel, copyText, emptyView, hasProgressed, historyOf, isMoveBack, isOpenProjectIssue, isProjectIssue, linksOf, openStatusOf,
  participantsOf, shortDescription, slaClocks, slaOf, statusOptionsOf, stepsOf, viewOf, TONE_CLASSES, statusTone,
  type HistoryEntry, type Link, type Participant, type SlaView, type StatusOption, type TicketView,
} from './model';
import { AddParticipantDialog, ParticipantList } from './Participants';
import { PassToProjectDialog } from './PassToProjectDialog';
import { ProgressChips, ProgressTimeline } from './Progress';
import { StatusControl } from './StatusControl';

export interface TicketDetailProps {
  ticketId: string;
  embedded?: boolean;
  isMaximized?: boolean;
  onToggleMaximize?: () => void;
  onClose?: () => void;
}

const PROGRESS_KEY = 'desk:ticket-progress-open';
const WIDE = 1400;
const HUB_REFRESH = new Set(['TICKET_UPDATED', 'SLA_NEARING', 'SLA_BREACH', 'TICKET_ASSIGNED']);

function useWide(): boolean {
  const [wide, setWide] = useState(() => typeof window !== 'undefined' && window.innerWidth >= WIDE);
  useEffect(() => {
    const on = () => setWide(window.innerWidth >= WIDE);
    window.addEventListener('resize', on);
    return () => window.removeEventListener('resize', on);
  }, []);
  return wide;
}

const SLA_COMPACT = { breached: 'text-red-700', met: 'text-green-700', running: 'text-amber-700', other: 'text-slate-500' } as const;
const SLA_WIDE = { breached: 'danger', met: 'neutral', running: 'info', other: 'neutral' } as const;

function SlaIndicators({ sla, compact }: { sla: SlaView; compact: boolean }) {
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

function StatusBadge({ name }: { name: string }) {
  return <span className={cx('rounded-full border px-2 py-0.5 text-xs font-medium', TONE_CLASSES[statusTone(name)].button)}>{name || 'Open'}</span>;
}

/** One ticket with everything an agent does with it, as a page or beside a ticket list. */
export function TicketDetail({ ticketId, embedded = false, isMaximized = false, onToggleMaximize, onClose }: TicketDetailProps) {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const [search] = useSearchParams();
  const wide = useWide();

  const [view, setView] = useState<TicketView>(() => emptyView(ticketId));
  const [loaded, setLoaded] = useState(false);
  const [descOpen, setDescOpen] = useState(false);
  const [history, setHistory] = useState<HistoryEntry[]>([]);
  const [historyLoading, setHistoryLoading] = useState(false);
  const [people, setPeople] = useState<Participant[]>([]);
  const [peopleLoading, setPeopleLoading] = useState(false);
  const [links, setLinks] = useState<Link[]>([]);
  const [options, setOptions] = useState<StatusOption[]>([]);
  const [settings, setSettings] = useState<{ show_open_confirmation: boolean; assign_status_id: string }>({ show_open_confirmation: true, assign_status_id: '' });
  const [refreshTrigger, setRefreshTrigger] = useState(0);
  const [progressOpen, setProgressOpen] = useState<boolean>(() => {
    const stored = localStorage.getItem(PROGRESS_KEY);
    return stored === null ? !embedded : stored === '1';
  });
  const [copied, setCopied] = useState(false);
  const [selfAssign, setSelfAssign] = useState(false);
  const [assigning, setAssigning] = useState(false);
  const [forwardOpen, setForwardOpen] = useState(false);
  const [addOpen, setAddOpen] = useState(false);
  const [peopleSheet, setPeopleSheet] = useState(false);
  const [detailsSheet, setDetailsSheet] = useState(false);
  const [liveLink, setLiveLink] = useState<Link | null>(null);
  const [passOpen, setPassOpen] = useState(false);
  const [editOpen, setEditOpen] = useState(false);
  const [userId] = useState(() => String(getUser()?.id ?? ''));

  // Each load belongs to the ticket it was started for; answers for an earlier ticket are dropped.
  const current = useRef(ticketId);
  // Layout effects run before the loading effect below, so every load sees its own id.
  useLayoutEffect(() => {
    current.current = ticketId;
  }, [ticketId]);
  // The prompt waits for the settings, so a slow settings answer cannot let it through.
  const settingsReady = useRef<Promise<{ show_open_confirmation: boolean; assign_status_id: string }> | null>(null);
  const editBusy = useRef(false);
  const forTicket = useCallback((id: string) => () => current.current === id, []);
  const bump = () => setRefreshTrigger((n) => n + 1);

  const loadHistory = useCallback(async (id: string) => {
    const alive = forTicket(id);
    setHistoryLoading(true);
    try {
      const a = await tickets.statusHistory(nick, id);
      if (alive() && a.success) setHistory(historyOf(a.body.data));
    } catch (e) {
      console.error('Error fetching ticket details:', e);
    } finally {
      if (alive()) setHistoryLoading(false);
    }
  }, [nick, forTicket]);

  const loadPeople = useCallback(async (id: string) => {
    const alive = forTicket(id);
    setPeopleLoading(true);
    try {
      const a = await participantsApi.listTicketParticipants(nick, id, 1, 10);
      if (!alive()) return [];
      const list = a.success ? participantsOf(a.body.data) : [];
      if (a.success) setPeople(list);
      return list;
    } catch (e) {
      console.error('Error fetching ticket details:', e);
      return [];
    } finally {
      if (alive()) setPeopleLoading(false);
    }
  }, [nick, forTicket]);

  const loadLinks = useCallback(async (id: string) => {
    const alive = forTicket(id);
    try {
      const a = await linksApi.list(nick, id);
      if (alive()) setLinks(a.success ? linksOf(a.body.data) : []);
    } catch {
      if (alive()) setLinks([]);
    }
  }, [nick, forTicket]);

  /** Takes status, assignee, SLA and status id from a fresh read. */
  const takeFresh = useCallback(async (id: string, full: boolean) => {
    const a = await tickets.get(nick, id);
    if (current.current !== id || !a.success) return;
    const fresh = viewOf(a.body.data, id);
    setView((v) => (full ? { ...fresh } : {
      ...v, status: fresh.status, assignee_id: fresh.assignee_id, assignee_user_id: fresh.assignee_user_id, assignee_name: fresh.assignee_name,
      ticket_status_id: fresh.ticket_status_id, ...slaOf(a.body.data),
    }));
  }, [nick]);

  const refresh = useCallback(async () => {
    const id = current.current;
    try {
      await takeFresh(id, true);
      await Promise.all([loadPeople(id), loadHistory(id)]);
    } catch (e) {
      console.error('Ticket refresh failed:', e);
    }
  }, [takeFresh, loadPeople, loadHistory]);

  // Loading, whenever the ticket changes.
  useEffect(() => {
    if (!nick) return;
    const id = ticketId;
    const alive = forTicket(id);
    // A new ticket id resets the view before anything of it loads.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setView(emptyView(id));
    setLoaded(false);
    setDescOpen(false);
    setHistory([]);
    setPeople([]);
    setLinks([]);
    setSelfAssign(false);
    bump();
    void loadLinks(id);
    void (async () => {
      try {
        const a = await tickets.get(nick, id);
        if (!alive() || !a.success) return;
        const v = viewOf(a.body.data, id);
        setView(v);
        setLoaded(true);
        const [list] = await Promise.all([loadPeople(id), loadHistory(id)]);
        if (!alive()) return;
        const match = v.assignee_id ? list.find((p) => p.user_id === v.assignee_id || (v.assignee_user_id && p.user_id === v.assignee_user_id)) : undefined;
        if (match?.user_name) setView((x) => ({ ...x, assignee_name: match.user_name }));
        const o = await tickets.open(nick, id);
        if (!alive()) return;
        const isAgent = (o.body.data as { is_agent?: unknown } | undefined)?.is_agent === true;
        const s = await settingsReady.current;
        if (!alive()) return;
        if (!v.assignee_id && isAgent && s?.show_open_confirmation !== false) setSelfAssign(true);
      } catch (e) {
        console.error('Error fetching ticket details:', e);
      }
    })();
  }, [nick, ticketId, forTicket, loadHistory, loadPeople, loadLinks]);

  // Once: status options, ticket settings, hub events.
  useEffect(() => {
    if (!nick) return;
    ticketStatuses
      .filter(nick, 1, 10)
      .then((a) => a.success && setOptions(statusOptionsOf(a.body.data)))
      .catch((e: unknown) => console.error('Error fetching ticket details:', e));
    const defaults = { show_open_confirmation: true, assign_status_id: '' };
    settingsReady.current = detailLookups
      .ticketSettings(nick)
      .then((a) => {
        if (!a.success) return defaults;
        const d = ((a.body.data ?? a.body) as Record<string, unknown>) ?? {};
        const s = { show_open_confirmation: d.show_open_confirmation !== false, assign_status_id: typeof d.assign_status_id === 'string' ? d.assign_status_id : '' };
        setSettings(s);
        return s;
      })
      .catch((e: unknown) => {
        console.error('Error fetching ticket details:', e);
        return defaults;
      });
    return onTicketHubMessage((m) => {
      if (!HUB_REFRESH.has(m.type)) return;
      const data = (m.data ?? {}) as Record<string, unknown>;
      const id = String(data.id ?? data.ticket_id ?? '');
      if (id === current.current && !editBusy.current) void refresh();
    });
  }, [nick, refresh]);

  useEffect(() => {
    editBusy.current = editOpen;
  }, [editOpen]);

  const progressed = hasProgressed(options, history);
  const openStatus = openStatusOf(options);
  const lockedOpenId = progressed ? openStatus?.id : undefined;
  const lock = links.find(isOpenProjectIssue);
  const inProject = links.some(isProjectIssue);
  const steps = stepsOf(history, view);
  const compact = embedded || !wide;
  const sidePanel = !embedded && wide;
  const statusName = options.find((o) => o.id === view.ticket_status_id)?.name || view.status;

  const chooseStatus = async (o: StatusOption) => {
    const id = current.current;
    if (isMoveBack(o.id, options, history)) {
      showToast('This ticket cannot be moved back to Open once it has progressed.', 'warning');
      return;
    }
    try {
      const a = await tickets.updateStatus(nick, id, o.id);
      if (current.current !== id) return;
      if (!a.success) {
        showToast(answerMessage(a, 'Failed to update status'), 'error');
        return;
      }
      const d = (a.body.data ?? {}) as Record<string, unknown>;
      setView((v) => ({ ...v, ticket_status_id: o.id, status: typeof d.ticket_status_name === 'string' && d.ticket_status_name ? d.ticket_status_name : o.name, ...slaOf(d) }));
      bump();
      void loadHistory(id);
    } catch (e) {
      console.error('Status update failed:', e);
    }
  };

  const acceptSelfAssign = async () => {
    const id = current.current;
    setAssigning(true);
    try {
      const a = await tickets.assignSelf(nick, id);
      if (confirmed(a)) {
        await takeFresh(id, false);
        void loadHistory(id);
      }
      if (settings.assign_status_id) {
        try {
          const s = await tickets.updateStatus(nick, id, settings.assign_status_id);
          if (confirmed(s) && current.current === id) {
            const d = (s.body.data ?? {}) as Record<string, unknown>;
            setView((v) => ({ ...v, ticket_status_id: settings.assign_status_id, status: String(d.ticket_status_name || d.status_name || v.status) }));
            void loadHistory(id);
          }
        } catch {
          // best effort: the assignment stands
        }
      }
      bump();
      void loadPeople(id);
    } catch (e) {
      console.error('Assign self error:', e);
    } finally {
      setAssigning(false);
      setSelfAssign(false);
    }
  };

  const forward = async (agent: AgentChoice): Promise<boolean> => {
    const id = current.current;
    try {
      const a = await tickets.assign(nick, id, agent.id);
      if (!a.success) {
        showToast(answerMessage(a, 'Failed to assign agent'), 'error');
        return false;
      }
      if (a.body.success !== true) return false;
      setForwardOpen(false);
      setView((v) => ({ ...v, assignee_id: agent.id, assignee_name: agent.name }));
      await takeFresh(id, false);
      void loadHistory(id);
      bump();
      void loadPeople(id);
      return true;
    } catch (e) {
      console.error('Forward error:', e);
      return false;
    }
  };

  const removeParticipant = async (p: Participant) => {
    const ok = await askConfirm('Are you sure you want to remove this participant?', { confirmText: 'Remove', destructive: true });
    if (!ok) return;
    try {
      const a = await participantsApi.deleteTicketParticipant(nick, current.current, p.id);
      if (a.success) setPeople((list) => list.filter((x) => x.id !== p.id));
      else console.error('Delete failed', a.body.message);
    } catch (e) {
      console.error('Delete failed', e);
    }
  };

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(copyText(view));
      setCopied(true);
      setTimeout(() => setCopied(false), 2000);
    } catch (e) {
      console.error('Copy failed:', e);
    }
  };

  const toggleProgress = () => {
    setProgressOpen((v) => {
      localStorage.setItem(PROGRESS_KEY, v ? '0' : '1');
      return !v;
    });
  };

  const back = () => {
    if (embedded) return onClose?.();
    void refresh();
    navigate(search.get('from') || `/${encodeURIComponent(nick)}/tickets`);
  };

  const short = shortDescription(view.description);
  const priority = view.priority === undefined ? null : (PRIORITY_LABELS[view.priority] ?? 'Unknown');
  const customer = customerLabel(view);
  const peopleList = (panel: boolean) => (
    <ParticipantList list={people} loading={peopleLoading} assigneeName={view.assignee_name} onRemove={(p) => void removeParticipant(p)} onAdd={() => setAddOpen(true)} panel={panel} />
  );

  return (
    <article aria-label={view.title || 'Ticket'} className="flex h-full min-h-0 gap-4">
      <div className="flex min-w-0 flex-1 flex-col gap-3">
        <header className="space-y-2">
          <div className="flex items-start gap-2">
            <Button variant="ghost" size="icon" aria-label={embedded ? 'Back to tickets' : 'Back'} onClick={back}>
              <ArrowLeft size={16} />
            </Button>
            <div className="min-w-0 flex-1">
              {/* "Untitled" only once the ticket has loaded, not while its title is still unknown. */}
              <h1 className="truncate text-lg font-semibold">{view.ticketNumber ? ticketTitle(view) : view.title}</h1>
              <p className="flex flex-wrap gap-x-3 text-sm text-slate-600 dark:text-slate-300">
                {view.ticketNumber ? <span>#{view.ticketNumber}</span> : null}
                {customer ? <span>{customer}</span> : null}
                {view.contact_name ? <span>{view.contact_name}</span> : null}
                <span>{loaded ? view.assignee_name || 'Unassigned' : ''}</span>
              </p>
            </div>
            {embedded && onToggleMaximize ? (
              <Button variant="ghost" size="sm" onClick={onToggleMaximize}>
                {isMaximized ? <Minimize2 size={14} /> : <Maximize2 size={14} />}
                {isMaximized ? 'Show list' : 'Maximize'}
              </Button>
            ) : null}
            {sidePanel ? (
              <>
                <Button size="sm" onClick={() => setForwardOpen(true)}><Forward size={14} />Forward</Button>
                <Button size="sm" onClick={() => void copy()}><Copy size={14} />{copied ? 'Copied!' : 'Copy'}</Button>
              </>
            ) : null}
            <Menu label="Ticket actions" align="end" trigger={<Button variant="ghost" size="icon" aria-label="Ticket actions"><MoreHorizontal size={16} /></Button>}>
              <MenuItem onSelect={() => setEditOpen(true)}>Edit</MenuItem>
              {embedded || !wide ? <MenuItem onSelect={() => setDetailsSheet(true)}>Details</MenuItem> : null}
              {!sidePanel ? <MenuItem onSelect={() => setForwardOpen(true)}>Forward</MenuItem> : null}
              {inProject ? (
                <MenuItem className="pointer-events-none opacity-60">Already in a project</MenuItem>
              ) : (
                <MenuItem onSelect={() => setPassOpen(true)}>Pass to project</MenuItem>
              )}
              {!sidePanel ? <MenuItem onSelect={() => void copy()}>{copied ? 'Copied!' : 'Copy'}</MenuItem> : null}
              {!sidePanel ? <MenuItem onSelect={() => setPeopleSheet(true)}>Participants</MenuItem> : null}
              <MenuItem onSelect={() => setAddOpen(true)}>Add participant</MenuItem>
              {embedded && onClose ? <MenuItem onSelect={onClose}>Close</MenuItem> : null}
            </Menu>
          </div>
          <div className="flex flex-wrap items-center gap-2">
            {options.length > 0 ? (
              <StatusControl
                options={options}
                currentId={view.ticket_status_id}
                statusName={view.status}
                lockedBy={lock}
                lockedOpenId={lockedOpenId}
                onLocked={(ref) => showToast(`Ticket is locked while OmberlyProjects bug ${ref} is still open — the ticket will move automatically when the bug is Done.`, 'warning')}
                onChoose={(o) => void chooseStatus(o)}
              />
            ) : null}
            {priority ? <Badge tone="warning">{priority}</Badge> : null}
            <SlaIndicators sla={view} compact={compact} />
          </div>
          <CustomFieldChips values={view.custom_field_values} />
          {view.description ? (
            <div className="text-sm">
              <span className="font-medium">Description:</span>{' '}
              <span className="whitespace-pre-wrap">{short && !descOpen ? short : view.description}</span>
              {short ? (
                <button type="button" className="ml-1 text-violet-700 underline" onClick={() => setDescOpen((v) => !v)}>
                  {descOpen ? 'Show less' : 'Show more'}
                </button>
              ) : null}
            </div>
          ) : null}
          <div className="space-y-2">
            <div className="flex items-center gap-2">
              <button type="button" className="inline-flex items-center gap-1 text-sm font-medium" aria-expanded={progressOpen} title={progressOpen ? 'Collapse progress' : 'Expand progress'} onClick={toggleProgress}>
                Progress {progressOpen ? <ChevronUp size={14} /> : <ChevronDown size={14} />}
              </button>
              {statusName ? <StatusBadge name={statusName} /> : null}
            </div>
            {progressOpen ? <ProgressTimeline steps={steps} loading={historyLoading && history.length === 0} /> : <ProgressChips steps={steps} />}
          </div>
        </header>
        <div className="flex min-h-0 flex-1 flex-col">
          <ChatComponent ticketId={ticketId} token={currentBearer()} currentUserId={userId || undefined} refreshTrigger={refreshTrigger} nick={nick} />
        </div>
      </div>

      {sidePanel ? (
        <aside aria-label="Ticket side panel" className="w-72 shrink-0 space-y-4 border-l border-slate-200 pl-4 dark:border-slate-700">
          {peopleList(true)}
          {customer || view.contact_name ? (
            <section aria-label="Customer" className="text-sm">
              <h3 className="font-semibold">Customer</h3>
              {customer ? <p>{customer}</p> : null}
              {view.contact_name ? <p>{view.contact_name}</p> : null}
            </section>
          ) : null}
          <LinkedWork links={links} onOpen={setLiveLink} />
        </aside>
      ) : null}

      <Dialog open={selfAssign} onOpenChange={setSelfAssign} title="Assign this ticket to yourself?" description="This ticket is currently unassigned. Do you want to take ownership and set it to In Progress?" hideClose>
        <div className="mt-4 flex justify-end gap-2">
          <Button onClick={() => setSelfAssign(false)}>Just View</Button>
          <Button variant="primary" disabled={assigning} onClick={() => void acceptSelfAssign()}>{assigning ? 'Assigning…' : 'Accept'}</Button>
        </div>
      </Dialog>

      <ForwardDialog nick={nick} open={forwardOpen} onOpenChange={setForwardOpen} assigneeId={view.assignee_id} onConfirm={forward} />
      <AddParticipantDialog nick={nick} ticketId={ticketId} open={addOpen} onOpenChange={setAddOpen} onAdded={() => void loadPeople(current.current)} />

      <Sheet open={peopleSheet} onOpenChange={setPeopleSheet} title="Participants">
        {peopleList(false)}
        <Button variant="ghost" size="sm" aria-label="Close participants" onClick={() => setPeopleSheet(false)}><X size={14} /></Button>
      </Sheet>

      <Sheet open={detailsSheet} onOpenChange={setDetailsSheet} title="Details">
        <div className="space-y-3 overflow-y-auto text-sm">
          {customer || view.contact_name ? (
            <section><h3 className="font-semibold">Customer</h3>{customer ? <p>{customer}</p> : null}{view.contact_name ? <p>{view.contact_name}</p> : null}</section>
          ) : null}
          <section><h3 className="font-semibold">Assigned to</h3><p>{view.assignee_name || 'Unassigned'}</p></section>
          {chipValues(view.custom_field_values).length > 0 ? <section><h3 className="font-semibold">Fields</h3><CustomFieldChips values={view.custom_field_values} /></section> : null}
          {view.sla_policy_name || slaClocks(view).length > 0 ? (
            <section><h3 className="font-semibold">SLA</h3><p>{view.sla_policy_name}</p><SlaIndicators sla={view} compact={false} /></section>
          ) : null}
          {statusName ? <StatusBadge name={statusName} /> : null}
          <section><h3 className="font-semibold">Progress</h3><ProgressTimeline steps={steps} loading={historyLoading && history.length === 0} loadingText="Loading…" /></section>
          <LinkedWork links={links} onOpen={setLiveLink} />
        </div>
      </Sheet>

      <LiveDetailsDialog
        nick={nick}
        ticketId={ticketId}
        link={liveLink}
        onClose={() => setLiveLink(null)}
        onLink={(fresh) => setLinks((ls) => ls.map((l) => (l.id === fresh.id ? fresh : l)))}
      />
      <PassToProjectDialog
        nick={nick}
        ticketId={ticketId}
        open={passOpen}
        onOpenChange={setPassOpen}
        number={view.ticketNumber}
        title={view.title}
        description={view.description}
        onPassed={() => {
          const id = current.current;
          void refresh();
          void loadHistory(id);
          void loadLinks(id);
        }}
      />
      <EditTicketDialog
        nick={nick}
        open={editOpen}
        onOpenChange={setEditOpen}
        view={view}
        statusOptions={options}
        lockedOpenId={lockedOpenId}
        onSaving={(s) => (editBusy.current = s || editOpen)}
        onSaved={() => {
          void refresh();
          bump();
        }}
      />
    </article>
  );
}
