import CheckCheck from 'lucide-react/icons/check-check';
import Trash2 from 'lucide-react/icons/trash';
import type { ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { countLabel } from '../../kit/Badge';
import { cx } from '../../kit/cx';
import { usePrimitives, type Primitives } from '../../kit/primitives';
import { clearNotifications, markAllNotificationsRead, markNotificationRead } from './centre';
import { currentNickname, ticketPath } from './nickname';
import { useNotificationCentre } from './store';
import { timeLabel } from './timeLabel';
import type { NotificationEntry, NotificationKind } from './types';

const dotColour: Record<NotificationKind, string> = {
  error: 'bg-red-500',
  warning: 'bg-amber-500',
  info: 'bg-violet-500',
};

function HeaderButton({
  Tooltip,
  label,
  tooltip,
  disabled,
  onClick,
  children,
}: {
  Tooltip: Primitives['Tooltip'];
  label: string;
  tooltip: string;
  disabled: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>
        <button
          type="button"
          onClick={onClick}
          disabled={disabled}
          aria-label={label}
          className="inline-flex items-center gap-1 rounded px-2 py-1 text-xs font-medium text-fg-muted hover:bg-surface-muted focus-visible:outline-2 focus-visible:outline-focus disabled:cursor-not-allowed disabled:opacity-40"
        >
          {children}
          {label}
        </button>
      </Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content sideOffset={4} className="z-[70] rounded bg-slate-900 px-2 py-1 text-xs text-white shadow dark:bg-slate-700">
          {tooltip}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}

function EntryRow({ entry, onOpen }: { entry: NotificationEntry; onOpen: (entry: NotificationEntry) => void }) {
  return (
    <li>
      <button
        type="button"
        onClick={() => onOpen(entry)}
        className={cx(
          'flex w-full gap-3 px-4 py-3 text-left hover:bg-surface-muted focus-visible:bg-slate-100 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-focus dark:focus-visible:bg-slate-800',
          !entry.read && 'bg-violet-50/70 dark:bg-violet-950/30',
        )}
      >
        <span className="mt-1.5 flex h-2 w-2 shrink-0">
          {entry.read ? null : <span data-testid="unread-dot" className={cx('h-2 w-2 rounded-full', dotColour[entry.type])} />}
        </span>
        <span className="min-w-0 flex-1">
          <span className="flex items-baseline justify-between gap-2">
            <span className={cx('truncate text-sm', entry.read ? 'font-normal' : 'font-semibold')}>{entry.title}</span>
            <span className="shrink-0 text-xs text-fg-muted">{timeLabel(entry.createdAt)}</span>
          </span>
          {entry.body ? <span className="mt-0.5 line-clamp-2 text-xs text-fg-muted">{entry.body}</span> : null}
        </span>
      </button>
    </li>
  );
}

export interface NotificationListProps {
  /** Closes the popover or sheet around the list. */
  onClose: () => void;
  /** Where it is shown: the popover caps its height at 380 px, the sheet at the window's height less 80 px. */
  variant?: 'popover' | 'sheet';
}

/** The notification list panel: header with the unread count and the two actions, then the entries. */
export function NotificationList({ onClose, variant = 'popover' }: NotificationListProps) {
  const notifications = useNotificationCentre((s) => s.notifications);
  const unread = useNotificationCentre((s) => s.unreadNotifications);
  const navigate = useNavigate();
  const nick = currentNickname(useLocation().pathname);

  const open = (entry: NotificationEntry) => {
    markNotificationRead(entry.id, nick);
    onClose();
    if (entry.ticketId && nick) void navigate(ticketPath(nick, entry.ticketId));
  };

  // The list shows inside the bell's popover or the narrow layout's sheet, which bring the primitives.
  const parts = usePrimitives(true);
  if (!parts) return null;
  const { Tooltip } = parts;
  return (
    <Tooltip.Provider delayDuration={300}>
      <section aria-label="Notifications" className={cx('flex flex-col', variant === 'popover' ? 'max-h-[380px]' : 'max-h-[calc(100vh-80px)]')}>
        <header className="flex items-center justify-between gap-2 border-b border-line px-4 py-2">
          <h2 className="flex items-center gap-2 text-sm font-semibold">
            Notifications
            {unread > 0 ? (
              <span data-testid="panel-unread" className="rounded-full bg-accent-soft px-2 py-0.5 text-xs font-medium text-accent-soft-fg">
                {countLabel(unread, 99)}
              </span>
            ) : null}
          </h2>
          <div className="flex items-center gap-1">
            <HeaderButton Tooltip={Tooltip} label="Read all" tooltip="Mark all as read" disabled={unread === 0} onClick={() => markAllNotificationsRead(nick)}>
              <CheckCheck size={14} aria-hidden />
            </HeaderButton>
            <HeaderButton
              Tooltip={Tooltip}
              label="Clear all"
              tooltip="Clear all notifications"
              disabled={notifications.length === 0}
              onClick={() => clearNotifications(nick)}
            >
              <Trash2 size={14} aria-hidden />
            </HeaderButton>
          </div>
        </header>
        {notifications.length === 0 ? (
          <p className="px-4 py-8 text-center text-sm text-fg-muted">You're all caught up</p>
        ) : (
          <ul className="min-h-0 flex-1 divide-y divide-line overflow-y-auto">
            {notifications.map((entry) => (
              <EntryRow key={entry.id} entry={entry} onOpen={open} />
            ))}
          </ul>
        )}
      </section>
    </Tooltip.Provider>
  );
}

/** The list as the narrow layout's sheet shows it. */
export function SheetNotificationList({ onClose }: { onClose: () => void }) {
  return <NotificationList onClose={onClose} variant="sheet" />;
}
