import BellIcon from 'lucide-react/icons/bell';
import { useEffect, useState } from 'react';
import { useLocation } from 'react-router';
import { countLabel } from '../../kit/Badge';
import { Sheet } from '../../kit/Dialog';
import { lazyModule } from '../../kit/lazyModule';
import { useMountedClosedFirst, usePrimitives, wantPrimitives } from '../../kit/primitives';
import { loadNotifications } from './centre';
import { currentNickname } from './nickname';
import { useUnreadCount } from './store';

/** The list inside the popover and the sheet: nothing shows it until the bell is pressed. */
export const notificationList = lazyModule(() => import('./NotificationList'), 'the notification list');

/** Starts loading the list on a press; after a failed load, the next press tries again. */
export function wantNotificationList(): void {
  notificationList.load().catch((error: unknown) => console.warn('Could not load the notification list:', error));
}

function bellLabel(unread: number): string {
  return unread > 0 ? `Notifications, ${unread} unread` : 'Notifications';
}

function BellFace({ unread }: { unread: number }) {
  return (
    <>
      <BellIcon size={18} aria-hidden />
      {unread > 0 ? (
        <span
          data-testid="bell-badge"
          aria-hidden
          className="absolute -right-0.5 -top-0.5 flex h-4 min-w-4 items-center justify-center rounded-full bg-red-600 px-1 text-[10px] font-semibold leading-none text-white"
        >
          {countLabel(unread, 9)}
        </span>
      ) : null}
    </>
  );
}

const bellButton =
  'relative inline-flex h-9 w-9 items-center justify-center rounded-md text-fg hover:bg-surface-muted focus-visible:outline-2 focus-visible:outline-focus';

/** The wide header's bell: a badge with the unread count and a popover with the list, loaded on opening. */
export function NotificationBell() {
  const unread = useUnreadCount();
  const [open, setOpen] = useState(false);
  const nick = currentNickname(useLocation().pathname);

  const change = (next: boolean) => {
    setOpen(next);
    if (next) void loadNotifications(nick);
  };

  // The popover's primitives and the list load on the first press; the button looks and reads the same before.
  const parts = usePrimitives(open);
  const list = notificationList.use(open);
  const ready = parts && list ? parts : null;
  const settled = useMountedClosedFirst(ready);
  if (!parts || !list) {
    return (
      <button
        type="button"
        aria-label={bellLabel(unread)}
        aria-haspopup="dialog"
        aria-expanded={false}
        data-state="closed"
        className={bellButton}
        onClick={() => {
          change(true);
          wantPrimitives();
          wantNotificationList();
        }}
      >
        <BellFace unread={unread} />
      </button>
    );
  }
  const { Popover } = parts;
  return (
    <Popover.Root open={open && settled} onOpenChange={change}>
      <Popover.Trigger asChild>
        <button type="button" aria-label={bellLabel(unread)} className={bellButton}>
          <BellFace unread={unread} />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          aria-label="Notifications"
          align="end"
          sideOffset={8}
          // Opening focuses the list's first button, whose tooltip then takes Escape as the top
          // layer; Escape closes the whole popover, as it does before any tooltip shows.
          onKeyDown={(e) => {
            if (e.key === 'Escape') change(false);
          }}
          className="z-50 w-[380px] max-w-[calc(100vw-1rem)] overflow-hidden rounded-lg border border-line bg-surface text-fg shadow-xl focus:outline-none"
        >
          <list.NotificationList onClose={() => setOpen(false)} variant="popover" />
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

export interface NotificationSheetProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** The narrow layout's right-hand sheet with the list; loads the list when it opens. */
export function NotificationSheet({ open, onOpenChange }: NotificationSheetProps) {
  const nick = currentNickname(useLocation().pathname);
  useEffect(() => {
    if (open) void loadNotifications(nick);
  }, [open, nick]);
  // The sheet opens with its list, which loads on the first opening.
  const list = notificationList.use(open);
  return (
    <Sheet open={open && list !== null} onOpenChange={onOpenChange} title="Notifications" description="Your recent ticket activity">
      {list ? <list.NotificationList onClose={() => onOpenChange(false)} variant="sheet" /> : null}
    </Sheet>
  );
}

/** The narrow header's bell: opens the sheet. */
export function MobileNotificationBell() {
  const unread = useUnreadCount();
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" aria-label={bellLabel(unread)} className={bellButton} onClick={() => setOpen(true)}>
        <BellFace unread={unread} />
      </button>
      <NotificationSheet open={open} onOpenChange={setOpen} />
    </>
  );
}
