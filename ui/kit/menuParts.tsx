import { useState, type ReactNode, type Ref } from 'react';
import { DropdownMenu as M } from 'radix-ui';
import ChevronRight from 'lucide-react/icons/chevron-right';
import { cx } from './cx';
import type { MenuProps } from './Menu';

/** A dropdown menu opened by its trigger (the trigger must be one focusable element). */
export function MenuRoot({
  trigger,
  children,
  align = 'start',
  side = 'bottom',
  className,
  label,
  defaultOpen,
  triggerRef,
}: MenuProps & { defaultOpen?: boolean; triggerRef?: Ref<HTMLButtonElement> }) {
  return (
    <M.Root modal={false} defaultOpen={defaultOpen}>
      <M.Trigger asChild ref={triggerRef}>
        {trigger}
      </M.Trigger>
      <M.Portal>
        <M.Content
          aria-label={label}
          // A given label names the menu instead of its trigger.
          {...(label ? { 'aria-labelledby': undefined } : {})}
          align={align}
          side={side}
          sideOffset={6}
          className={cx('z-50 min-w-56 rounded-md border border-line bg-surface p-1 text-sm text-fg shadow-lg', className)}
        >
          {children}
        </M.Content>
      </M.Portal>
    </M.Root>
  );
}

export function MenuItemPart({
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
        'flex cursor-default select-none items-center gap-2 rounded px-2 py-1.5 outline-none data-[highlighted]:bg-surface-muted focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-focus',
        danger && 'text-danger-fg',
        className,
      )}
    >
      {children}
    </M.Item>
  );
}

/** A submenu: an item that opens its own menu to the side (Right arrow, Enter or hover). */
export function MenuSubPart({ label, children }: { label: ReactNode; children: ReactNode }) {
  const [id] = useState(() => `menu-sub-${(subSeq += 1)}`);
  return (
    <M.Sub>
      <M.SubTrigger
        id={id}
        className="flex cursor-default select-none items-center gap-2 rounded px-2 py-1.5 outline-none data-[highlighted]:bg-surface-muted data-[state=open]:bg-surface-muted focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-focus"
      >
        <span className="flex-1">{label}</span>
        <ChevronRight size={14} aria-hidden="true" />
      </M.SubTrigger>
      <M.Portal>
        <M.SubContent
          aria-labelledby={id}
          sideOffset={4}
          className="z-50 max-h-[70vh] min-w-48 overflow-auto rounded-md border border-line bg-surface p-1 text-sm text-fg shadow-lg"
        >
          {children}
        </M.SubContent>
      </M.Portal>
    </M.Sub>
  );
}
let subSeq = 0;

export function MenuLabelPart({ children }: { children: ReactNode }) {
  return <M.Label className="px-2 py-1.5 text-xs font-semibold uppercase tracking-wide text-fg-muted">{children}</M.Label>;
}

export function MenuSeparatorPart() {
  return <M.Separator className="my-1 h-px bg-line" />;
}

/** A menu item that is a checkbox (its row carries the state). */
export const MenuCheckboxItemPart = M.CheckboxItem;
