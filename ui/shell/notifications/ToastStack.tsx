import X from 'lucide-react/icons/x';
import type { KeyboardEvent } from 'react';
import { cx } from '../../kit/cx';
import { dismissToast } from './centre';
import { currentNickname, ticketPath } from './nickname';
import { useNotificationCentre } from './store';
import type { Toast, ToastKind } from './types';

const colours: Record<ToastKind, string> = {
  info: 'border-sky-300 bg-sky-50 text-sky-950 dark:border-sky-700 dark:bg-sky-950 dark:text-sky-50',
  success: 'border-emerald-300 bg-emerald-50 text-emerald-950 dark:border-emerald-700 dark:bg-emerald-950 dark:text-emerald-50',
  warning: 'border-yellow-300 bg-yellow-50 text-yellow-950 dark:border-yellow-700 dark:bg-yellow-950 dark:text-yellow-50',
  error: 'border-red-300 bg-red-50 text-red-950 dark:border-red-700 dark:bg-red-950 dark:text-red-50',
};

/** Slides a new toast in from the right. */
function slideIn(element: HTMLElement | null): void {
  if (!element || typeof element.animate !== 'function') return;
  try {
    element.animate(
      [
        { transform: 'translateX(60px)', opacity: 0 },
        { transform: 'translateX(0)', opacity: 1 },
      ],
      { duration: 250, easing: 'ease-out' },
    );
  } catch {
    // Without animation the toast simply appears.
  }
}

/** A toast with a ticket opens it as a full page load (the workspace starts afresh there). */
function openTicket(toast: Toast): void {
  const nick = currentNickname();
  if (!toast.ticketId || !nick) return;
  window.location.assign(ticketPath(nick, toast.ticketId));
}

function ToastCard({ toast }: { toast: Toast }) {
  const opens = Boolean(toast.ticketId);
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Enter' && event.target === event.currentTarget) openTicket(toast);
  };
  return (
    <div
      ref={slideIn}
      role={toast.type === 'error' ? 'alert' : 'status'}
      tabIndex={opens ? 0 : undefined}
      onClick={opens ? () => openTicket(toast) : undefined}
      onKeyDown={opens ? onKeyDown : undefined}
      className={cx(
        'pointer-events-auto flex items-start gap-2 rounded-lg border px-3 py-2 shadow-lg focus-visible:outline-2 focus-visible:outline-focus',
        colours[toast.type],
        opens && 'cursor-pointer',
      )}
    >
      <div className="min-w-0 flex-1">
        <p className="text-sm font-semibold">{toast.title}</p>
        {toast.body ? <p className="mt-0.5 line-clamp-3 text-xs opacity-90">{toast.body}</p> : null}
      </div>
      <button
        type="button"
        aria-label="Close"
        onClick={(event) => {
          event.stopPropagation();
          dismissToast(toast.id);
        }}
        onKeyDown={(event) => event.stopPropagation()}
        className="shrink-0 rounded p-0.5 opacity-70 hover:opacity-100 focus-visible:outline-2 focus-visible:outline-focus"
      >
        <X size={14} aria-hidden />
      </button>
    </div>
  );
}

/** The toast stack, fixed in the top-right corner above everything. */
export function ToastStack() {
  const toasts = useNotificationCentre((s) => s.toasts);
  const announcement = useNotificationCentre((s) => s.announcement);
  return (
    <div
      aria-live="polite"
      className="pointer-events-none fixed z-[100] flex w-[320px] max-w-[calc(100vw-2rem)] flex-col gap-2"
      style={{
        top: 'max(1rem, env(safe-area-inset-top))',
        right: 'max(1rem, env(safe-area-inset-right))',
      }}
    >
      {toasts.map((toast) => (
        <ToastCard key={toast.id} toast={toast} />
      ))}
      {announcement ? (
        <p key={announcement.id} className="sr-only">
          {announcement.text}
        </p>
      ) : null}
    </div>
  );
}
