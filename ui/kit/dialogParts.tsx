import { useLayoutEffect, useRef } from 'react';
import { Dialog as D } from 'radix-ui';
import X from 'lucide-react/icons/x';
import { cx } from './cx';
import type { DialogProps, SheetProps } from './Dialog';

/**
 * The element focus goes back to when a dialog closes: what had focus when it opened, or, when
 * that was an item of a menu (the menu closes as the dialog opens), the menu's trigger.
 */
function opener(): HTMLElement | null {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body) return null;
  const menu = active.closest<HTMLElement>('[role="menu"]');
  if (!menu?.id) return active;
  const trigger = [...document.querySelectorAll<HTMLElement>('[aria-controls]')].find((e) => e.getAttribute('aria-controls') === menu.id);
  return trigger ?? active;
}

/**
 * Our dialogs open from state rather than from a trigger of their own, and without one the
 * primitive drops focus on the page's body when they close; this gives it back to the opener.
 */
function useReturnFocus(open: boolean): (event: Event) => void {
  const from = useRef<HTMLElement | null>(null);
  useLayoutEffect(() => {
    if (open) from.current = opener();
  }, [open]);
  return (event) => {
    const target = from.current;
    if (!target?.isConnected) return;
    event.preventDefault();
    target.focus();
  };
}

/** A modal dialog: traps focus, closes on Escape and on the overlay. */
export function DialogFrame({ open, onOpenChange, title, description, children, className, hideClose, hideTitle, onOpenAutoFocus }: DialogProps) {
  const returnFocus = useReturnFocus(open);
  return (
    <D.Root open={open} onOpenChange={onOpenChange}>
      <D.Portal>
        <D.Overlay className="fixed inset-0 z-40 bg-slate-900/40" />
        <D.Content
          onOpenAutoFocus={onOpenAutoFocus}
          onCloseAutoFocus={returnFocus}
          className={cx(
            'fixed left-1/2 top-1/2 z-50 w-[calc(100vw-2rem)] max-w-md -translate-x-1/2 -translate-y-1/2 rounded-lg bg-surface p-5 shadow-xl focus:outline-none text-fg',
            className,
          )}
        >
          <D.Title className={hideTitle ? 'sr-only' : 'text-lg font-semibold'}>{title}</D.Title>
          {description ? <D.Description className="mt-1 text-sm text-fg-muted">{description}</D.Description> : <D.Description className="sr-only" />}
          {children}
          {hideClose ? null : (
            <D.Close className="absolute right-3 top-3 rounded p-1 text-fg-muted hover:bg-surface-muted" aria-label="Close">
              <X size={16} />
            </D.Close>
          )}
        </D.Content>
      </D.Portal>
    </D.Root>
  );
}

/** A panel that slides in from the right-hand edge. */
export function SheetFrame({ open, onOpenChange, title, description, children }: SheetProps) {
  const returnFocus = useReturnFocus(open);
  return (
    <D.Root open={open} onOpenChange={onOpenChange}>
      <D.Portal>
        <D.Overlay className="fixed inset-0 z-40 bg-slate-900/40" />
        <D.Content
          onCloseAutoFocus={returnFocus}
          className="fixed inset-y-0 right-0 z-50 flex w-full max-w-sm flex-col bg-surface p-4 shadow-xl focus:outline-none text-fg"
        >
          <D.Title className="text-lg font-semibold">{title}</D.Title>
          {description ? <D.Description className="text-sm text-fg-muted">{description}</D.Description> : <D.Description className="sr-only" />}
          <div className="mt-3 min-h-0 flex-1">{children}</div>
          <D.Close className="absolute right-3 top-3 rounded p-1 text-fg-muted hover:bg-surface-muted" aria-label="Close">
            <X size={16} />
          </D.Close>
        </D.Content>
      </D.Portal>
    </D.Root>
  );
}
