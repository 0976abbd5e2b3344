import { useEffect, useRef, useState } from 'react';
import Check from 'lucide-react/icons/check';
import Copy from 'lucide-react/icons/copy';
import ExternalLink from 'lucide-react/icons/external-link';
import Pencil from 'lucide-react/icons/pencil';
import X from 'lucide-react/icons/x';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';
import { ChatComponent } from '../chat/ChatComponent';
import { currentBearer } from '../../session';
import { tickets } from '../ticketsService';
import { ticketStatuses } from '../statuses/ticketStatusService';
import { participants as participantsApi } from '../detail/detailService';
import { participantsOf, type Participant } from '../detail/model';
import { AddParticipantDialog, ParticipantList } from '../detail/Participants';
import { priorityClasses, priorityLabel, ticketTitle, type Ticket } from '../ticket';
import { keyLabel } from '../../shell/actions/registry';
import { COMMANDS } from './actions';
import { customerText, detailsText, mediumDateTime, normalizeRow, progressSteps, type HistoryRow, type StatusStep } from './model';
import { SlaChipV2, StatusBadge } from './pieces';

export type PaneSection = 'conversation' | 'details' | 'progress' | 'activity' | 'participants';

const SECTIONS: ReadonlyArray<[PaneSection, string]> = [
  ['conversation', 'Conversation'],
  ['details', 'Details'],
  ['progress', 'Progress'],
  ['activity', 'Activity'],
  ['participants', 'Participants'],
];

const COPIED_MS = 2000;
const PARTICIPANT_LIMIT = 50;

function rowsOf(data: unknown): Record<string, unknown>[] {
  const list = Array.isArray(data)
    ? data
    : typeof data === 'object' && data !== null && Array.isArray((data as { items?: unknown }).items)
      ? (data as { items: unknown[] }).items
      : [];
  return list.filter((r): r is Record<string, unknown> => typeof r === 'object' && r !== null);
}

function statusStepsOf(data: unknown): StatusStep[] {
  return rowsOf(data)
    .filter((s) => s.id != null)
    .map((s) => ({ id: String(s.id), name: typeof s.name === 'string' ? s.name : '', order_number: Number(s.order_number) || 0 }));
}

function historyRowsOf(data: unknown): HistoryRow[] {
  return rowsOf(data).map((h) => ({
    ticket_status_id: String(h.ticket_status_id ?? ''),
    status_name: String(h.status_name ?? ''),
    changed_at: String(h.changed_at ?? ''),
    changed_by_name: String(h.changed_by_name ?? ''),
  }));
}

export interface TicketPaneProps {
  nick: string;
  /** The row chosen; the pane loads the rest. */
  row: Ticket | null;
  /** Bumped to load the ticket again. */
  reloadKey: number;
  userId?: string;
  onEdit: (t: Ticket) => void;
  onOpenFull: (t: Ticket) => void;
  onClose: () => void;
  /** Tells the screen whether the add-participant dialog is open, so Escape closes it first. */
  addOpen: boolean;
  onAddOpenChange: (open: boolean) => void;
}

/** The ticket beside the list: header, then one section at a time. */
export function TicketPane({ nick, row, reloadKey, userId, onEdit, onOpenFull, onClose, addOpen, onAddOpenChange }: TicketPaneProps) {
  if (!row) {
    return (
      <section aria-label="Ticket" className="flex min-w-0 flex-1 flex-col items-center justify-center gap-2 rounded-md border border-line p-6 text-center">
        <h2 className="text-base font-semibold">Select a ticket</h2>
        <p className="text-sm text-fg-muted">Click any ticket to open it here</p>
        <dl className="mt-3 grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-left text-xs text-fg-muted">
          {COMMANDS.filter((c) => ['next', 'open', 'openFull', 'select', 'closeTab', 'palette'].includes(c.id)).map((c) => (
            <div key={c.id} className="contents">
              <dt>
                <kbd className="rounded border border-line px-1 font-sans">{c.keys.map(keyLabel).join(' / ')}</kbd>
              </dt>
              <dd>{c.title}</dd>
            </div>
          ))}
        </dl>
      </section>
    );
  }
  // Everything of one ticket starts afresh for another.
  return (
    <Pane
      key={row.id}
      nick={nick}
      row={row}
      reloadKey={reloadKey}
      userId={userId}
      onEdit={onEdit}
      onOpenFull={onOpenFull}
      onClose={onClose}
      addOpen={addOpen}
      onAddOpenChange={onAddOpenChange}
    />
  );
}

function Pane({ nick, row, reloadKey, userId, onEdit, onOpenFull, onClose, addOpen, onAddOpenChange }: TicketPaneProps & { row: Ticket }) {
  const [section, setSection] = useState<PaneSection>('conversation');
  const [ticket, setTicket] = useState<Ticket | null>(null);
  const [failed, setFailed] = useState(false);
  const [history, setHistory] = useState<HistoryRow[]>([]);
  const [statuses, setStatuses] = useState<StatusStep[]>([]);
  const [people, setPeople] = useState<Participant[]>([]);
  const [peopleLoading, setPeopleLoading] = useState(true);
  const [copied, setCopied] = useState(false);
  const [peopleKey, setPeopleKey] = useState(0);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const id = row.id;

  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  useEffect(() => {
    const c = new AbortController();
    const o = { signal: c.signal };
    const quiet = (what: string) => (error: unknown) => {
      if (!c.signal.aborted) console.error(`[API] ${what} error:`, error);
    };
    tickets
      .get(nick, id, o)
      .then((a) => {
        if (c.signal.aborted) return;
        if (a.success && a.body.data) setTicket(normalizeRow(a.body.data));
        else setFailed(true);
      })
      .catch((e: unknown) => {
        quiet('fetchTicket')(e);
        if (!c.signal.aborted) setFailed(true);
      });
    tickets
      .statusHistory(nick, id, o)
      .then((a) => !c.signal.aborted && a.success && setHistory(historyRowsOf(a.body.data)))
      .catch(quiet('fetchStatusHistory'));
    ticketStatuses
      .filter(nick, 1, 100, o)
      .then((a) => !c.signal.aborted && a.success && setStatuses(statusStepsOf(a.body.data)))
      .catch(quiet('fetchStatusFilter'));
    return () => c.abort();
  }, [nick, id, reloadKey]);

  useEffect(() => {
    const c = new AbortController();
    participantsApi
      .listTicketParticipants(nick, id, 1, PARTICIPANT_LIMIT, { signal: c.signal })
      .then((a) => {
        if (!c.signal.aborted && a.success) setPeople(participantsOf(a.body.data));
      })
      .catch((e: unknown) => !c.signal.aborted && console.error('[API] fetchParticipants error:', e))
      .finally(() => !c.signal.aborted && setPeopleLoading(false));
    return () => c.abort();
  }, [nick, id, peopleKey]);

  // The row is shown until the ticket itself has come.
  const t = ticket ?? row;
  const remove = (p: Participant) => {
    participantsApi
      .deleteTicketParticipant(nick, id, p.id)
      .then((a) => {
        if (a.success) setPeople((list) => list.filter((x) => x.id !== p.id));
        else console.error('Delete failed', a.body.message);
      })
      .catch((e: unknown) => console.error('Delete failed', e));
  };
  const copy = () => {
    Promise.resolve()
      .then(() => navigator.clipboard.writeText(detailsText(t)))
      .then(() => {
        setCopied(true);
        clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
      })
      .catch((error: unknown) => console.error('Copy failed:', error));
  };

  const steps = progressSteps(statuses, t, history);
  const statusChanges = [...history].sort((a, b) => Date.parse(b.changed_at) - Date.parse(a.changed_at));

  return (
    <section data-pane aria-label={`Ticket ${t.ticket_number ?? ''}`} className="flex min-h-0 min-w-0 flex-1 flex-col rounded-md border border-line bg-surface">
      <header className="space-y-1 border-b border-line p-3">
        <div className="flex flex-wrap items-center gap-2">
          <StatusBadge name={t.ticket_status_name} />
          <span className="font-mono text-sm font-medium">{t.ticket_number}</span>
          {t.unread_count > 0 ? (
            <span role="img" aria-label={`${t.unread_count} unread messages`} className="rounded-full bg-accent px-1.5 text-xs text-on-accent">
              {t.unread_count}
            </span>
          ) : null}
          <span className="ml-auto flex gap-1">
            <Button size="sm" variant="ghost" onClick={() => onEdit(t)} aria-keyshortcuts="E">
              <Pencil size={14} aria-hidden="true" /> Edit ticket
            </Button>
            <Button size="sm" variant="ghost" onClick={() => onOpenFull(t)} aria-keyshortcuts="O">
              <ExternalLink size={14} aria-hidden="true" /> Open full page
            </Button>
            <Button size="sm" variant="ghost" onClick={onClose} aria-keyshortcuts="Control+W">
              <X size={14} aria-hidden="true" /> Close
            </Button>
          </span>
        </div>
        <h2 className="text-base font-semibold">{ticketTitle(t)}</h2>
        <div className="flex flex-wrap items-center gap-2">
          <span className={cx('rounded-full border px-2 text-xs', priorityClasses(t.priority))}>{priorityLabel(t.priority)}</span>
          <SlaChipV2 ticket={t} />
        </div>
        {failed && !ticket ? <p className="text-xs text-fg-muted">The ticket could not be loaded.</p> : null}
      </header>
      <div role="tablist" aria-label="Ticket sections" className="flex gap-1 overflow-x-auto border-b border-line px-2 py-1">
        {SECTIONS.map(([key, label]) => (
          <button
            key={key}
            type="button"
            role="tab"
            id={`pane-tab-${key}`}
            aria-selected={section === key}
            aria-controls="pane-section"
            tabIndex={section === key ? 0 : -1}
            onClick={() => setSection(key)}
            onKeyDown={(e) => {
              if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
              e.preventDefault();
              e.stopPropagation();
              const i = SECTIONS.findIndex(([k]) => k === section);
              const next = SECTIONS[(i + (e.key === 'ArrowRight' ? 1 : SECTIONS.length - 1)) % SECTIONS.length][0];
              setSection(next);
              document.getElementById(`pane-tab-${next}`)?.focus();
            }}
            className={cx(
              'whitespace-nowrap rounded px-2 py-1 text-sm',
              section === key ? 'bg-accent-soft font-medium text-accent-soft-fg' : 'hover:bg-surface-muted',
            )}
          >
            {label}
          </button>
        ))}
      </div>
      <div id="pane-section" role="tabpanel" aria-labelledby={`pane-tab-${section}`} className="min-h-0 flex-1 overflow-auto">
        {section === 'conversation' ? (
          <div className="flex h-full min-h-80 flex-col">
            <ChatComponent ticketId={id} token={currentBearer()} currentUserId={userId || undefined} nick={nick} />
          </div>
        ) : null}
        {section === 'details' ? (
          ticket || !failed ? (
            <div className="space-y-4 p-3 text-sm">
              <section aria-labelledby="pane-info">
                <h3 id="pane-info" className="mb-2 font-semibold">
                  Ticket Info
                </h3>
                <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1">
                  {(
                    [
                      ['Status', t.ticket_status_name || '—'],
                      ['Priority', priorityLabel(t.priority)],
                      ['Assignee', t.assigned_agent_name || 'Unassigned'],
                      ['Customer', t.customer_name ? customerText(t) : '—'],
                      ['Contact', t.contact_name || '—'],
                      ['Creator', t.created_by_name || '—'],
                      ['Created', mediumDateTime(t.created_at) || '—'],
                      ['SLA', t.sla_policy_name || '—'],
                    ] as const
                  ).map(([k, v]) => (
                    <div key={k} className="contents">
                      <dt className="text-fg-muted">{k}</dt>
                      <dd>{v}</dd>
                    </div>
                  ))}
                </dl>
              </section>
              <section aria-labelledby="pane-customer">
                <h3 id="pane-customer" className="mb-1 font-semibold">
                  Customer
                </h3>
                <p>{t.customer_name ? customerText(t) : '—'}</p>
                {t.contact_name ? <p className="text-fg-muted">{t.contact_name}</p> : null}
              </section>
              <section aria-labelledby="pane-description">
                <h3 id="pane-description" className="mb-1 font-semibold">
                  Description
                </h3>
                <p className="whitespace-pre-wrap">{t.description || '—'}</p>
              </section>
              <Button size="sm" onClick={copy}>
                {copied ? <Check size={14} aria-hidden="true" /> : <Copy size={14} aria-hidden="true" />} {copied ? 'Copied!' : 'Copy Details'}
              </Button>
            </div>
          ) : (
            <p className="p-3 text-sm text-fg-muted">No details available</p>
          )
        ) : null}
        {section === 'progress' ? (
          <ol aria-label="Progress" className="space-y-2 p-3 text-sm">
            {steps.map((s) => (
              <li key={s.id} aria-current={s.state === 'current' ? 'step' : undefined} className="flex items-start gap-2">
                <span
                  aria-hidden="true"
                  className={cx(
                    'mt-0.5 flex size-5 shrink-0 items-center justify-center rounded-full border',
                    s.state === 'completed' && 'border-green-600 bg-green-600 text-white',
                    s.state === 'current' && 'border-blue-600 bg-blue-600 text-white',
                    s.state === 'future' && 'border-line-strong',
                  )}
                >
                  {s.state === 'completed' ? <Check size={12} /> : null}
                </span>
                <span>
                  <span className={cx('block', s.state === 'current' && 'font-semibold')}>
                    {s.name}
                    <span className="sr-only">{s.state === 'completed' ? ' (completed)' : s.state === 'current' ? ' (current)' : ''}</span>
                  </span>
                  {s.time ? (
                    <span className="block text-xs text-fg-muted">
                      {mediumDateTime(s.time)}
                      {s.by ? ` · ${s.by}` : ''}
                    </span>
                  ) : null}
                </span>
              </li>
            ))}
          </ol>
        ) : null}
        {section === 'activity' ? (
          <div className="space-y-3 p-3 text-sm">
            <h3 className="font-semibold">Activity Timeline</h3>
            <section aria-labelledby="pane-status-changes">
              <h4 id="pane-status-changes" className="mb-1 font-medium">
                Status Changes
              </h4>
              <ul className="space-y-1">
                {statusChanges.map((h, i) => (
                  <li key={`${h.ticket_status_id}-${i}`}>
                    Changed to {h.status_name}
                    <span className="block text-xs text-fg-muted">{mediumDateTime(h.changed_at)}</span>
                  </li>
                ))}
              </ul>
            </section>
            <section aria-labelledby="pane-ticket-events">
              <h4 id="pane-ticket-events" className="mb-1 font-medium">
                Ticket Events
              </h4>
              <ul className="space-y-1">
                <li>
                  Ticket created by {t.created_by_name}
                  <span className="block text-xs text-fg-muted">{mediumDateTime(t.created_at)}</span>
                </li>
                {t.assigned_agent_name ? <li>Assigned to {t.assigned_agent_name}</li> : null}
              </ul>
            </section>
          </div>
        ) : null}
        {section === 'participants' ? (
          <div className="p-3">
            <ParticipantList
              list={people}
              loading={peopleLoading}
              assigneeName={t.assigned_agent_name ?? ''}
              onRemove={remove}
              onAdd={() => onAddOpenChange(true)}
              emptyHint="Add agents or requesters to collaborate"
            />
          </div>
        ) : null}
      </div>
      <AddParticipantDialog
        nick={nick}
        ticketId={id}
        open={addOpen}
        onOpenChange={onAddOpenChange}
        onAdded={() => setPeopleKey((k) => k + 1)}
        searchDelay={300}
      />
    </section>
  );
}
