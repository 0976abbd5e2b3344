import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useParams, useSearchParams } from 'react-router';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import ChevronDown from 'lucide-react/icons/chevron-down';
import ChevronUp from 'lucide-react/icons/chevron-up';
import Copy from 'lucide-react/icons/copy';
import Forward from 'lucide-react/icons/forward';
import Maximize2 from 'lucide-react/icons/maximize-2';
import Minimize2 from 'lucide-react/icons/minimize-2';
import MoreHorizontal from 'lucide-react/icons/ellipsis';
import X from 'lucide-react/icons/x';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { useViewportWidth } from '../../kit/viewport';
import { Dialog, Sheet } from '../../kit/Dialog';
import { Menu, MenuItem } from '../../kit/Menu';
import { accessTokenClaims, currentBearer, getUser } from '../../session';
import { ChatComponent } from '../chat/ChatComponent';
import type { ComposeIntent } from '../chat/Composer';
import { bindCommand } from '../../shell/actions/registry';
import { firstNameOf } from '../saved-replies/savedReplies';
import { TicketPresence } from '../presence/TicketPresence';
import { CustomFieldChips } from '../CustomFieldChips';
import { PRIORITY_LABELS, ticketTitle } from '../ticket';
import { askConfirm, showToast } from '../ui';
import { EditTicketDialog } from './EditTicketDialog';
import { ForwardDialog } from './ForwardDialog';
import { LinkedWork, LiveDetailsDialog } from './LinkedWork';
import {
  customerLabel,
  copyText,
  hasProgressed,
  isOpenProjectIssue,
  isProjectIssue,
  openStatusOf,
  shortDescription,
  stepsOf,
  type Link,
  type Participant,
} from './model';
import { AddParticipantDialog, ParticipantList } from './Participants';
import { PassToProjectDialog } from './PassToProjectDialog';
import { ProgressChips, ProgressTimeline } from './Progress';
import { SlaIndicators, StatusBadge } from './Badges';
import { DetailsSheet } from './DetailsSheet';
import { StatusControl } from './StatusControl';
import { useTicketDetail } from './useTicketDetail';

export interface TicketDetailProps {
  ticketId: string;
  embedded?: boolean;
  isMaximized?: boolean;
  onToggleMaximize?: () => void;
  onClose?: () => void;
  /** Opened to answer: the composer starts focused in this mode. */
  compose?: ComposeIntent;
  /** Beside a list: Escape gives the focus back to it. */
  onReturn?: () => void;
}

const PROGRESS_KEY = 'desk:ticket-progress-open';
const WIDE = 1400;

/** One ticket with everything an agent does with it, as a page or beside a ticket list. */
export function TicketDetail({ ticketId, embedded = false, isMaximized = false, onToggleMaximize, onClose, compose, onReturn }: TicketDetailProps) {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const [search] = useSearchParams();
  const wide = useViewportWidth((w) => w >= WIDE);

  const { ctl, state } = useTicketDetail(nick, ticketId);
  const { view, loaded, missing, history, historyLoading, people, peopleLoading, links, options, refreshTrigger, selfAssign, assigning } = state;
  // What is only on screen: open dialogs and sheets, the expanded description, the copy note.
  const [descOpen, setDescOpen] = useState(false);
  const [progressOpen, setProgressOpen] = useState<boolean>(() => {
    const stored = localStorage.getItem(PROGRESS_KEY);
    return stored === null ? !embedded : stored === '1';
  });
  const [copied, setCopied] = useState(false);
  const [forwardOpen, setForwardOpen] = useState(false);
  const [addOpen, setAddOpen] = useState(false);
  const [peopleSheet, setPeopleSheet] = useState(false);
  const [detailsSheet, setDetailsSheet] = useState(false);
  const [liveLink, setLiveLink] = useState<Link | null>(null);
  const [passOpen, setPassOpen] = useState(false);
  const [editOpen, setEditOpen] = useState(false);
  const [userId] = useState(() => String(getUser()?.id ?? ''));
  const sharedPeople = useCallback(() => ctl.sharedPeople(ticketId), [ctl, ticketId]);
  const replyContext = useMemo(() => {
    // The stored profile when it has been read, else the sign-in's own claims.
    const u = getUser();
    const claims = accessTokenClaims();
    const claimed = (k: string) => (typeof claims?.[k] === 'string' ? (claims[k] as string) : '');
    return {
      requesterFirstName: firstNameOf(view.contact_name),
      ticketNumber: view.ticketNumber ?? '',
      agentName: (u ? [u.first_name, u.last_name].filter(Boolean).join(' ') || u.username : '') || claimed('name') || claimed('username'),
    };
  }, [view.contact_name, view.ticketNumber]);

  // Another ticket shows its description collapsed.
  // eslint-disable-next-line react-hooks/set-state-in-effect
  useEffect(() => setDescOpen(false), [ticketId]);
  useEffect(() => {
    ctl.setEditBusy(editOpen);
  }, [ctl, editOpen]);

  const progressed = hasProgressed(options, history);
  const openStatus = openStatusOf(options);
  const lockedOpenId = progressed ? openStatus?.id : undefined;
  const lock = links.find(isOpenProjectIssue);
  const inProject = links.some(isProjectIssue);
  const steps = stepsOf(history, view);
  const compact = embedded || !wide;
  const sidePanel = !embedded && wide;
  const statusName = options.find((o) => o.id === view.ticket_status_id)?.name || view.status;

  const removeParticipant = async (p: Participant) => {
    const ok = await askConfirm('Are you sure you want to remove this participant?', { confirmText: 'Remove', destructive: true });
    if (ok) await ctl.removeParticipant(p);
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
    void ctl.refresh();
    navigate(search.get('from') || `/${encodeURIComponent(nick)}/tickets`);
  };

  // r and n on the ticket ask the composer again; a new request from outside wins over them.
  const [own, setOwn] = useState<{ intent: ComposeIntent; over: ComposeIntent | undefined } | null>(null);
  const intent = own && own.over === compose ? own.intent : compose;
  const articleRef = useRef<HTMLElement>(null);
  const keyed = useRef({ compose, onReturn, close: () => {} });
  useLayoutEffect(() => {
    keyed.current = {
      compose,
      onReturn,
      close: () => {
        if (lock)
          return showToast(
            `Ticket is locked while OmberlyProjects bug ${lock.remote_ref} is still open — the ticket will move automatically when the bug is Done.`,
            'warning',
          );
        const closed = options.find((o) => o.system_status === '4');
        if (!closed) return showToast('No status is in the Closed state', 'error');
        if (closed.id !== view.ticket_status_id) void ctl.chooseStatus(closed);
      },
    };
  });
  useEffect(() => {
    // Beside a list the keys work inside this ticket only; the list has keys of its own.
    const within = embedded ? () => articleRef.current : undefined;
    const ask = (mode: ComposeIntent['mode']) => () => setOwn({ intent: { mode, at: Date.now() }, over: keyed.current.compose });
    const unbind = [
      bindCommand('ticket.reply', ask('reply'), { within }),
      bindCommand('ticket.note', ask('note'), { within }),
      bindCommand('ticket.close', () => keyed.current.close(), { within }),
    ];
    if (embedded) unbind.push(bindCommand('ticket.back', () => keyed.current.onReturn?.(), { within, when: () => !!keyed.current.onReturn }));
    return () => {
      for (const off of unbind) off();
    };
  }, [embedded]);

  const short = shortDescription(view.description);
  const priority = view.priority === undefined ? null : (PRIORITY_LABELS[view.priority] ?? 'Unknown');
  const customer = customerLabel(view);
  const peopleList = (panel: boolean) => (
    <ParticipantList
      list={people}
      loading={peopleLoading}
      assigneeName={view.assignee_name}
      onRemove={(p) => void removeParticipant(p)}
      onAdd={() => setAddOpen(true)}
      panel={panel}
    />
  );

  if (missing)
    return (
      <article aria-label="Ticket not found" className="flex flex-col items-start gap-3 p-4">
        <Button variant="ghost" size="sm" onClick={back}>
          <ArrowLeft size={16} />
          {embedded ? 'Back to tickets' : 'Back'}
        </Button>
        <h1 className="text-lg font-semibold">Ticket not found</h1>
        <p className="text-sm text-slate-600 dark:text-slate-300">This ticket doesn't exist in this organization, or it was deleted.</p>
      </article>
    );

  return (
    <article ref={articleRef} aria-label={view.title || 'Ticket'} className="flex h-full min-h-0 gap-4">
      <div className="flex min-w-0 flex-1 flex-col gap-3">
        <header className="space-y-2">
          <div className="flex items-start gap-2">
            <Button variant="ghost" size="icon" aria-label={embedded ? 'Back to tickets' : 'Back'} onClick={back}>
              <ArrowLeft size={16} />
            </Button>
            <div className="min-w-0 flex-1">
              {/* "Untitled" only once the ticket has loaded, not while its title is still unknown. */}
              <h1 className="truncate text-lg font-semibold">{view.ticketNumber ? ticketTitle(view) : view.title}</h1>
              <p className="flex flex-wrap gap-x-3 text-sm text-fg-muted">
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
                <Button size="sm" onClick={() => setForwardOpen(true)}>
                  <Forward size={14} />
                  Forward
                </Button>
                <Button size="sm" onClick={() => void copy()}>
                  <Copy size={14} />
                  {copied ? 'Copied!' : 'Copy'}
                </Button>
              </>
            ) : null}
            <Menu
              label="Ticket actions"
              align="end"
              trigger={
                <Button variant="ghost" size="icon" aria-label="Ticket actions">
                  <MoreHorizontal size={16} />
                </Button>
              }
            >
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
                onLocked={(ref) =>
                  showToast(
                    `Ticket is locked while OmberlyProjects bug ${ref} is still open — the ticket will move automatically when the bug is Done.`,
                    'warning',
                  )
                }
                onChoose={(o) => void ctl.chooseStatus(o)}
              />
            ) : null}
            {priority ? <Badge tone="warning">{priority}</Badge> : null}
            <SlaIndicators sla={view} compact={compact} />
          </div>
          <CustomFieldChips values={view.custom_field_values} />
          {view.description ? (
            <div className="text-sm">
              <span className="font-medium">Description:</span> <span className="whitespace-pre-wrap">{short && !descOpen ? short : view.description}</span>
              {short ? (
                <button type="button" className="ml-1 text-accent-fg underline" onClick={() => setDescOpen((v) => !v)}>
                  {descOpen ? 'Show less' : 'Show more'}
                </button>
              ) : null}
            </div>
          ) : null}
          <div className="space-y-2">
            <div className="flex items-center gap-2">
              <button
                type="button"
                className="inline-flex items-center gap-1 text-sm font-medium"
                aria-expanded={progressOpen}
                title={progressOpen ? 'Collapse progress' : 'Expand progress'}
                onClick={toggleProgress}
              >
                Progress {progressOpen ? <ChevronUp size={14} /> : <ChevronDown size={14} />}
              </button>
              {statusName ? <StatusBadge name={statusName} /> : null}
            </div>
            {progressOpen ? <ProgressTimeline steps={steps} loading={historyLoading && history.length === 0} /> : <ProgressChips steps={steps} />}
          </div>
          <TicketPresence key={ticketId} ticketId={ticketId} />
        </header>
        <div className="flex min-h-0 flex-1 flex-col">
          {loaded ? (
            <ChatComponent
              ticketId={ticketId}
              token={currentBearer()}
              currentUserId={userId || undefined}
              refreshTrigger={refreshTrigger}
              nick={nick}
              participants={sharedPeople}
              replyContext={replyContext}
              focusOnOpen
              compose={intent}
            />
          ) : null}
        </div>
      </div>

      {sidePanel ? (
        <aside aria-label="Ticket side panel" className="w-72 shrink-0 space-y-4 border-l border-line pl-4">
          {peopleList(true)}
          {customer || view.contact_name ? (
            <section aria-label="Customer" className="text-sm">
              <h2 className="font-semibold">Customer</h2>
              {customer ? <p>{customer}</p> : null}
              {view.contact_name ? <p>{view.contact_name}</p> : null}
            </section>
          ) : null}
          <LinkedWork links={links} onOpen={setLiveLink} />
        </aside>
      ) : null}

      <Dialog
        open={selfAssign}
        onOpenChange={(o) => !o && ctl.dismissSelfAssign()}
        title="Assign this ticket to yourself?"
        description="This ticket is currently unassigned. Do you want to take ownership and set it to In Progress?"
        hideClose
      >
        <div className="mt-4 flex justify-end gap-2">
          <Button onClick={() => ctl.dismissSelfAssign()}>Just View</Button>
          <Button variant="primary" disabled={assigning} onClick={() => void ctl.acceptSelfAssign()}>
            {assigning ? 'Assigning…' : 'Accept'}
          </Button>
        </div>
      </Dialog>

      <ForwardDialog
        nick={nick}
        open={forwardOpen}
        onOpenChange={setForwardOpen}
        assigneeId={view.assignee_id}
        onConfirm={async (agent) => {
          const done = await ctl.forward(agent);
          if (done) setForwardOpen(false);
          return done;
        }}
      />
      <AddParticipantDialog nick={nick} ticketId={ticketId} open={addOpen} onOpenChange={setAddOpen} onAdded={() => void ctl.loadPeople()} />

      <Sheet open={peopleSheet} onOpenChange={setPeopleSheet} title="Participants">
        {peopleList(false)}
        <Button variant="ghost" size="sm" aria-label="Close participants" onClick={() => setPeopleSheet(false)}>
          <X size={14} />
        </Button>
      </Sheet>

      <DetailsSheet
        open={detailsSheet}
        onOpenChange={setDetailsSheet}
        view={view}
        statusName={statusName}
        steps={steps}
        historyLoading={historyLoading && history.length === 0}
        links={links}
        onOpenLink={setLiveLink}
      />

      <LiveDetailsDialog nick={nick} ticketId={ticketId} link={liveLink} onClose={() => setLiveLink(null)} onLink={(fresh) => ctl.replaceLink(fresh)} />
      <PassToProjectDialog
        nick={nick}
        ticketId={ticketId}
        open={passOpen}
        onOpenChange={setPassOpen}
        number={view.ticketNumber}
        title={view.title}
        description={view.description}
        onPassed={() => ctl.passed()}
      />
      <EditTicketDialog
        nick={nick}
        open={editOpen}
        onOpenChange={setEditOpen}
        view={view}
        statusOptions={options}
        lockedOpenId={lockedOpenId}
        onSaving={(s) => ctl.setEditBusy(s || editOpen)}
        onSaved={() => ctl.saved()}
      />
    </article>
  );
}
