import type { ReactNode } from 'react';
import { Dialog as D } from 'radix-ui';
import { X } from 'lucide-react';
import { cx } from './cx';

export interface DialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  /** Shown under the title and used as the dialog's description. */
  description?: ReactNode;
  children?: ReactNode;
  className?: string;
  /** Hides the corner close button (the dialog still closes with Escape). */
  hideClose?: boolean;
  /** Visually hides the title while keeping it as the accessible name. */
  hideTitle?: boolean;
  onOpenAutoFocus?: (event: Event) => void;
}

/** A modal dialog: traps focus, closes on Escape and on the overlay. */
export function Dialog({ open, onOpenChange, title, description, children, className, hideClose, hideTitle, onOpenAutoFocus }: DialogProps) {
  return (
    <D.Root open={open} onOpenChange={onOpenChange}>
      <D.Portal>
        <D.Overlay className="fixed inset-0 z-40 bg-slate-900/40" />
        <D.Content
          onOpenAutoFocus={onOpenAutoFocus}
          className={cx(
            'fixed left-1/2 top-1/2 z-50 w-[calc(100vw-2rem)] max-w-md -translate-x-1/2 -translate-y-1/2 rounded-lg bg-white p-5 shadow-xl focus:outline-none dark:bg-slate-900 dark:text-slate-100',
            className,
          )}
        >
          <D.Title className={hideTitle ? 'sr-only' : 'text-lg font-semibold'}>{title}</D.Title>
          {description ? (
            <D.Description className="mt-1 text-sm text-slate-600 dark:text-slate-300">{description}</D.Description>
          ) : (
            <D.Description className="sr-only" />
          )}
          {children}
          {hideClose ? null : (
            <D.Close className="absolute right-3 top-3 rounded p-1 text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800" aria-label="Close">
              <X size={16} />
            </D.Close>
          )}
        </D.Content>
      </D.Portal>
    </D.Root>
  );
}

export interface SheetProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
}

/** A panel that slides in from the right-hand edge. */
export function Sheet({ open, onOpenChange, title, description, children }: SheetProps) {
  return (
    <D.Root open={open} onOpenChange={onOpenChange}>
      <D.Portal>
        <D.Overlay className="fixed inset-0 z-40 bg-slate-900/40" />
        <D.Content className="fixed inset-y-0 right-0 z-50 flex w-full max-w-sm flex-col bg-white p-4 shadow-xl focus:outline-none dark:bg-slate-900 dark:text-slate-100">
          <D.Title className="text-lg font-semibold">{title}</D.Title>
          {description ? (
            <D.Description className="text-sm text-slate-600 dark:text-slate-300">{description}</D.Description>
          ) : (
            <D.Description className="sr-only" />
          )}
          <div className="mt-3 min-h-0 flex-1">{children}</div>
          <D.Close className="absolute right-3 top-3 rounded p-1 text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800" aria-label="Close">
            <X size={16} />
          </D.Close>
        </D.Content>
      </D.Portal>
    </D.Root>
  );
}
