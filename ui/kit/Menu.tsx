import type { ReactNode } from 'react';
import { DropdownMenu as M } from 'radix-ui';
import { cx } from './cx';

export interface MenuProps {
  trigger: ReactNode;
  children: ReactNode;
  align?: 'start' | 'center' | 'end';
  side?: 'top' | 'right' | 'bottom' | 'left';
  className?: string;
  /** The menu's accessible name. */
  label?: string;
}

/** A dropdown menu opened by its trigger (the trigger must be one focusable element). */
export function Menu({ trigger, children, align = 'start', side = 'bottom', className, label }: MenuProps) {
  return (
    <M.Root modal={false}>
      <M.Trigger asChild>{trigger}</M.Trigger>
      <M.Portal>
        <M.Content
          aria-label={label}
          // A given label names the menu instead of its trigger.
          {...(label ? { 'aria-labelledby': undefined } : {})}
          align={align}
          side={side}
          sideOffset={6}
          className={cx(
            'z-50 min-w-56 rounded-md border border-slate-200 bg-white p-1 text-sm text-slate-800 shadow-lg dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100',
            className,
          )}
        >
          {children}
        </M.Content>
      </M.Portal>
    </M.Root>
  );
}

export function MenuItem({
  children,
  onSelect,
  danger,
  className,
}: {
  children: ReactNode;
  onSelect?: (event: Event) => void;
  danger?: boolean;
  className?: string;
}) {
  return (
    <M.Item
      onSelect={onSelect}
      className={cx(
        'flex cursor-default select-none items-center gap-2 rounded px-2 py-1.5 outline-none data-[highlighted]:bg-slate-100 dark:data-[highlighted]:bg-slate-800',
        danger && 'text-red-600 dark:text-red-400',
        className,
      )}
    >
      {children}
    </M.Item>
  );
}

export function MenuLabel({ children }: { children: ReactNode }) {
  return <M.Label className="px-2 py-1.5 text-xs font-semibold uppercase tracking-wide text-slate-500">{children}</M.Label>;
}

export function MenuSeparator() {
  return <M.Separator className="my-1 h-px bg-slate-200 dark:bg-slate-700" />;
}

/** A non-item row inside a menu (switches, summaries); keeps keyboard focus on the items. */
export function MenuBlock({ children, className }: { children: ReactNode; className?: string }) {
  return <div className={cx('px-2 py-1.5', className)}>{children}</div>;
}
