import { useEffect, useMemo, useState } from 'react';
import { Link, useLocation, useNavigate, useParams, useSearchParams } from 'react-router';
import { Tabs } from 'radix-ui';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import Mail from 'lucide-react/icons/mail';
import Phone from 'lucide-react/icons/phone';
import Building2 from 'lucide-react/icons/building-complex';
import Pencil from 'lucide-react/icons/pencil';
import PhoneCall from 'lucide-react/icons/phone-call';
import Video from 'lucide-react/icons/video';
import Plus from 'lucide-react/icons/plus';
import X from 'lucide-react/icons/x';
import { Badge } from '../kit/Badge';
import { Button } from '../kit/Button';
import { Input } from '../kit/Input';
import { Table, Td, Th } from '../kit/Table';
import { cx } from '../kit/cx';
import { isAbort } from '../session';
import {
  CONTACT_TYPES,
  PRIORITY_NAMES,
  initials,
  priorityBadgeClass,
  priorityName,
  safeReturnPath,
  statusName,
  type Association,
  type Contact,
  type ContactOverview,
} from './contact';
import { contacts } from './contactsService';
import { formatDate } from './format';
import { AssociationsTab } from './Associations';
import { NewTicketDialog } from './NewTicketDialog';
import type { ContactTickets, StatusChoice, TicketSummary } from './contactTickets';

type TabKey = 'overview' | 'tickets' | 'associated';
const TAB_KEYS: TabKey[] = ['overview', 'tickets', 'associated'];
const TICKET_SEARCH_DELAY_MS = 300;

/** What differs between the view of a person and of a customer organization. */
export type ViewKind = 'contact' | 'organization';
const KIND = {
  contact: { list: 'contacts', back: 'Back to Contacts', statusLimit: 100, ticketLimit: 100 },
  organization: { list: 'organizations', back: 'Back to Organizations', statusLimit: 50, ticketLimit: 50 },
} as const;

function tabFrom(value: string | null): TabKey {
  return TAB_KEYS.includes(value as TabKey) ? (value as TabKey) : 'overview';
}

/**
 * Holds what the view loads once (statuses, customers); the record's own data lives in a view keyed by its id.
 * `tickets` is given by the route, which puts the tickets feature and this one together.
 */
export function ContactViewScreen({ kind, tickets }: { kind: ViewKind; tickets: ContactTickets }) {
  const nick = useParams().organization_nickname ?? '';
  const [params] = useSearchParams();
  const id = params.get('id') ?? '';
  const [firstId] = useState(id);
  const [switched, setSwitched] = useState(false);
  if (id !== firstId && !switched) setSwitched(true);
  const [statuses, setStatuses] = useState<StatusChoice[]>([]);
  const [customers, setCustomers] = useState<Contact[]>([]);

  useEffect(() => {
    const controller = new AbortController();
    const opts = { signal: controller.signal };
    tickets
      .statuses(nick, KIND[kind].statusLimit, opts)
      .then((answer) => {
        if (answer.success) setStatuses(answer.value);
      })
      .catch((error: unknown) => {
        if (!isAbort(error)) console.error('Failed to load ticket statuses', error);
      });
    if (kind === 'contact')
      contacts
        .filter(nick, CONTACT_TYPES.customer, '', 1, 10, opts)
        .then((answer) => {
          if (answer.success) setCustomers(answer.value.items);
        })
        .catch((error: unknown) => {
          if (!isAbort(error)) console.error('Failed to load customers', error);
        });
    return () => controller.abort();
  }, [nick, kind, tickets]);

  // The tab named in the address counts only for the record the view was opened with.
  // An organization's view always opens on the overview.
  const initialTab = kind === 'contact' && !switched && id === firstId ? tabFrom(params.get('tab')) : 'overview';
  return <ContactView key={id} kind={kind} nick={nick} id={id} initialTab={initialTab} statuses={statuses} customers={customers} tickets={tickets} />;
}

interface ViewProps {
  kind: ViewKind;
  nick: string;
  id: string;
  initialTab: TabKey;
  statuses: StatusChoice[];
  customers: Contact[];
  tickets: ContactTickets;
}

function ContactView({ kind, nick, id, initialTab, statuses, customers, tickets }: ViewProps) {
  const k = KIND[kind];
  const navigate = useNavigate();
  const location = useLocation();
  const [params, setParams] = useSearchParams();
  const [tab, setTab] = useState<TabKey>(initialTab);
  const [overview, setOverview] = useState<ContactOverview | null>(null);
  const [rows, setRows] = useState<TicketSummary[]>([]);
  const [associations, setAssociations] = useState<Association[]>([]);
  const [ticketReloads, setTicketReloads] = useState(0);
  const [associationReloads, setAssociationReloads] = useState(0);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [overviewReloads, setOverviewReloads] = useState(0);

  useEffect(() => {
    if (!id) return;
    const controller = new AbortController();
    contacts
      .overview(nick, id, { signal: controller.signal })
      .then((answer) => {
        if (answer.success && !controller.signal.aborted) setOverview(answer.value);
      })
      .catch((error: unknown) => {
        if (!isAbort(error)) console.error('Failed to load the contact overview', error);
      });
    return () => controller.abort();
  }, [nick, id, overviewReloads]);

  useEffect(() => {
    if (!id) return;
    const controller = new AbortController();
    tickets
      .list(nick, id, kind === 'organization', k.ticketLimit, { signal: controller.signal })
      .then((answer) => {
        if (answer.success && !controller.signal.aborted) setRows(answer.value);
      })
      .catch((error: unknown) => {
        if (!isAbort(error)) console.error('Failed to load the contact tickets', error);
      });
    return () => controller.abort();
  }, [nick, id, ticketReloads, kind, k.ticketLimit, tickets]);

  useEffect(() => {
    if (!id) return;
    const controller = new AbortController();
    contacts
      .associations(nick, id, { signal: controller.signal })
      .then((answer) => {
        if (answer.success && !controller.signal.aborted) setAssociations(answer.value);
      })
      .catch((error: unknown) => {
        if (!isAbort(error)) console.error('Failed to load the associated contacts', error);
      });
    return () => controller.abort();
  }, [nick, id, associationReloads]);

  const here = `${location.pathname}${location.search}`;
  const back = safeReturnPath(params.get('from')) ?? `/${nick}/${k.list}`;
  const ticketHref = (t: { id: string; title?: string; ticket_number?: string; status?: string }) =>
    `/${nick}/tickets/${encodeURIComponent(t.id)}?${new URLSearchParams({
      from: here,
      title: t.title ?? '',
      number: t.ticket_number ?? '',
      status: statusName(t.status),
    }).toString()}`;

  const chooseTab = (value: string) => {
    const next = tabFrom(value);
    setTab(next);
    // The return path stays in the address so "Back to Contacts" still leads there.
    setParams(
      (prev) => {
        const p = new URLSearchParams();
        p.set('id', id);
        if (next === 'tickets') p.set('tab', 'tickets');
        const from = prev.get('from');
        if (from) p.set('from', from);
        return p;
      },
      { replace: true },
    );
  };

  const name = kind === 'organization' ? overview?.company_name || overview?.display_name || '' : (overview?.display_name ?? '');
  const [brokenLogo, setBrokenLogo] = useState('');
  const logo = kind === 'organization' && overview?.logo_url && overview.logo_url !== brokenLogo ? overview.logo_url : '';
  return (
    <div className="mx-auto w-full max-w-6xl space-y-5 p-4">
      <Button variant="ghost" size="sm" onClick={() => navigate(back)}>
        <ArrowLeft aria-hidden="true" size={16} />
        {k.back}
      </Button>

      <header className="flex flex-wrap items-center gap-4 rounded-lg border border-line p-4">
        {logo ? (
          <img src={logo} alt="" className="size-14 shrink-0 rounded-lg object-cover" onError={() => setBrokenLogo(logo)} />
        ) : (
          <span
            aria-hidden="true"
            className="inline-flex size-14 shrink-0 items-center justify-center rounded-full bg-accent-soft text-lg font-semibold text-accent-soft-fg"
          >
            {initials(name)}
          </span>
        )}
        <div className="min-w-0 flex-1 space-y-1">
          <div className="flex flex-wrap items-center gap-2">
            <h1 className="text-xl font-semibold">{name}</h1>
            {/* Only 0 is active: a record without a status reads as inactive. */}
            {overview ? overview.entry_status === 0 ? <Badge tone="success">Active</Badge> : <Badge tone="neutral">Inactive</Badge> : null}
          </div>
          <div className="flex flex-wrap gap-x-4 gap-y-1 text-sm text-fg-muted">
            {overview?.primary_email ? (
              <a href={`mailto:${overview.primary_email}`} className="inline-flex items-center gap-1 hover:underline">
                <Mail aria-hidden="true" size={14} />
                {overview.primary_email}
              </a>
            ) : null}
            {overview?.primary_phone ? (
              <a href={`tel:${overview.primary_phone.replace(/[^\d+]/g, '')}`} className="inline-flex items-center gap-1 hover:underline">
                <Phone aria-hidden="true" size={14} />
                {overview.primary_phone}
              </a>
            ) : null}
            {overview?.company_name ? (
              <span className="inline-flex items-center gap-1">
                <Building2 aria-hidden="true" size={14} />
                {overview.company_name}
              </span>
            ) : null}
          </div>
        </div>
        <div className="flex gap-2">
          <Link
            to={`/${nick}/${k.list}/${encodeURIComponent(id)}`}
            className="inline-flex h-10 items-center gap-2 rounded-md border border-line-strong bg-white px-4 text-sm font-medium text-fg hover:bg-slate-50 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus dark:bg-slate-800 dark:hover:bg-slate-700"
          >
            <Pencil aria-hidden="true" size={16} />
            Edit
          </Link>
          <Button>
            <PhoneCall aria-hidden="true" size={16} />
            Call
          </Button>
          <Button>
            <Video aria-hidden="true" size={16} />
            Video
          </Button>
        </div>
      </header>

      <Tabs.Root value={tab} onValueChange={chooseTab}>
        <Tabs.List aria-label="Contact sections" className="flex gap-1 border-b border-line">
          {(
            [
              ['overview', 'Overview'],
              ['tickets', 'Tickets'],
              ['associated', 'Associated Contacts'],
            ] as const
          ).map(([value, label]) => (
            <Tabs.Trigger
              key={value}
              value={value}
              className="-mb-px border-b-2 border-transparent px-3 py-2 text-sm font-medium text-fg-muted data-[state=active]:border-violet-600 data-[state=active]:text-violet-700 dark:data-[state=active]:text-violet-300"
            >
              {label}
            </Tabs.Trigger>
          ))}
        </Tabs.List>
        <Tabs.Content value="overview" className="pt-4">
          <OverviewTab overview={overview} ticketHref={ticketHref} />
        </Tabs.Content>
        <Tabs.Content value="tickets" className="pt-4">
          <TicketsTab rows={rows} statuses={statuses} ticketHref={ticketHref} onNewTicket={() => setDialogOpen(true)} />
        </Tabs.Content>
        <Tabs.Content value="associated" className="pt-4">
          <AssociationsTab
            nick={nick}
            contactId={id}
            fromOrganization={kind === 'organization'}
            associations={associations}
            onChanged={() => setAssociationReloads((n) => n + 1)}
          />
        </Tabs.Content>
      </Tabs.Root>

      <NewTicketDialog
        nick={nick}
        contactId={id}
        fromOrganization={kind === 'organization'}
        open={dialogOpen}
        onOpenChange={setDialogOpen}
        statuses={statuses}
        customers={customers}
        create={(body) => tickets.create(nick, id, kind === 'organization', body)}
        onCreated={() => {
          setTicketReloads((n) => n + 1);
          setOverviewReloads((n) => n + 1);
        }}
      />
    </div>
  );
}

type TicketLink = (t: { id: string; title?: string; ticket_number?: string; status?: string }) => string;

function StatusBadge({ name }: { name: string }) {
  return <Badge tone="accent">{name}</Badge>;
}

function PriorityBadge({ name }: { name: string }) {
  return <span className={cx('inline-flex items-center rounded-full px-2 py-0.5 text-xs font-medium', priorityBadgeClass(name))}>{name}</span>;
}

function OverviewTab({ overview, ticketHref }: { overview: ContactOverview | null; ticketHref: TicketLink }) {
  const stats = overview?.stats;
  const figures: [string, string | number][] = [
    ['Total Tickets', stats?.total_tickets ?? 0],
    ['Open Tickets', stats?.open_tickets ?? 0],
    ['Bugs Raised', stats?.bugs_raised ?? 0],
    ['Last Activity', stats?.last_activity ?? '-'],
  ];
  const recent = overview?.recent_tickets ?? [];
  return (
    <div className="space-y-5">
      <dl className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
        {figures.map(([label, value]) => (
          <div key={label} className="rounded-lg border border-line p-4">
            <dt className="text-sm text-fg-muted">{label}</dt>
            <dd className="mt-1 text-2xl font-semibold">{value}</dd>
          </div>
        ))}
      </dl>
      <section aria-labelledby="recent-heading" className="space-y-2">
        <h2 id="recent-heading" className="text-lg font-semibold">
          Recent Tickets
        </h2>
        {recent.length === 0 ? (
          <p className="text-sm text-fg-muted">No recent tickets found.</p>
        ) : (
          <ul className="space-y-2" aria-label="Recent tickets">
            {recent.map((t) => (
              <li key={t.id}>
                <Link to={ticketHref(t)} className="flex flex-wrap items-center gap-3 rounded-lg border border-line p-3 hover:bg-surface-muted">
                  <span className="text-xs font-semibold text-fg-muted">{t.ticket_number}</span>
                  <span className="min-w-0 flex-1">
                    <span className="block truncate font-medium">{t.title}</span>
                    <span className="block truncate text-sm text-fg-muted">{t.description}</span>
                  </span>
                  <StatusBadge name={statusName(t.status)} />
                  <span className="text-xs text-fg-muted">{formatDate(t.created_at)}</span>
                </Link>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}

/** Rows kept by the Tickets tab's filters (all of them case-insensitive). */
export function filterTickets<T extends TicketSummary>(rows: T[], search: string, status: string, priority: string): T[] {
  const q = search.trim().toLowerCase();
  const s = status.toLowerCase();
  return rows.filter((t) => {
    if (q && ![t.title, t.ticket_number, t.description].some((v) => (v ?? '').toLowerCase().includes(q))) return false;
    if (s && statusName(t.ticket_status_name).toLowerCase() !== s) return false;
    if (priority && priorityName(t.priority) !== priority) return false;
    return true;
  });
}

interface TicketsTabProps {
  rows: TicketSummary[];
  statuses: StatusChoice[];
  ticketHref: TicketLink;
  onNewTicket: () => void;
}

function TicketsTab({ rows, statuses, ticketHref, onNewTicket }: TicketsTabProps) {
  const [text, setText] = useState('');
  const [search, setSearch] = useState('');
  const [status, setStatus] = useState('');
  const [priority, setPriority] = useState('');

  useEffect(() => {
    const timer = setTimeout(() => setSearch(text), TICKET_SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text]);

  const shown = useMemo(() => filterTickets(rows, search, status, priority), [rows, search, status, priority]);
  const filtered = search.trim() !== '' || status !== '' || priority !== '';
  const clear = () => {
    setText('');
    setSearch('');
    setStatus('');
    setPriority('');
  };
  const statusNames = [...new Set(statuses.map((s) => s.name))];
  const selectClass = 'h-10 rounded-md border border-line-strong bg-surface px-3 text-sm';

  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-center gap-2">
        <Input
          type="search"
          aria-label="Search tickets"
          placeholder="Search tickets…"
          className="min-w-48 flex-1"
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
        <select aria-label="Status filter" className={selectClass} value={status} onChange={(e) => setStatus(e.target.value)}>
          <option value="">All Statuses</option>
          {statusNames.map((n) => (
            <option key={n} value={n}>
              {n}
            </option>
          ))}
        </select>
        <select aria-label="Priority filter" className={selectClass} value={priority} onChange={(e) => setPriority(e.target.value)}>
          <option value="">All Priorities</option>
          {PRIORITY_NAMES.map((n) => (
            <option key={n} value={n}>
              {n}
            </option>
          ))}
        </select>
        {filtered ? <Button onClick={clear}>Clear</Button> : null}
        <Button variant="primary" onClick={onNewTicket}>
          <Plus aria-hidden="true" size={16} />
          New Ticket
        </Button>
      </div>
      {status || priority ? (
        <div className="flex flex-wrap gap-2">
          {status ? <Chip label={`Status: ${status}`} onRemove={() => setStatus('')} /> : null}
          {priority ? <Chip label={`Priority: ${priority}`} onRemove={() => setPriority('')} /> : null}
        </div>
      ) : null}
      {shown.length === 0 ? (
        <p className="rounded-lg border border-dashed border-line-strong p-6 text-center text-sm text-fg-muted">
          {filtered ? 'No tickets match the selected filters.' : 'No tickets found.'}
        </p>
      ) : (
        <Table aria-label="Contact tickets">
          <thead>
            <tr>
              <Th>Ticket</Th>
              <Th>ID</Th>
              <Th>Status</Th>
              <Th>Priority</Th>
              <Th>Created</Th>
            </tr>
          </thead>
          <tbody>
            {shown.map((t) => {
              const statusText = statusName(t.ticket_status_name);
              return (
                <tr key={t.id}>
                  <Td>
                    <Link to={ticketHref({ ...t, status: statusText })} className="font-medium text-accent-fg hover:underline">
                      {t.title || 'Untitled'}
                    </Link>
                  </Td>
                  <Td>{t.ticket_number}</Td>
                  <Td>
                    <StatusBadge name={statusText} />
                  </Td>
                  <Td>
                    <PriorityBadge name={priorityName(t.priority)} />
                  </Td>
                  <Td>{formatDate(t.created_at)}</Td>
                </tr>
              );
            })}
          </tbody>
        </Table>
      )}
    </div>
  );
}

function Chip({ label, onRemove }: { label: string; onRemove: () => void }) {
  return (
    <span className="inline-flex items-center gap-1 rounded-full bg-surface-muted py-0.5 pl-3 pr-1 text-xs font-medium">
      {label}
      <button type="button" aria-label={`Remove ${label}`} onClick={onRemove} className="rounded-full p-0.5 hover:bg-slate-200 dark:hover:bg-slate-700">
        <X aria-hidden="true" size={12} />
      </button>
    </span>
  );
}
