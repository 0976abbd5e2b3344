import { cloneElement, useLayoutEffect, useRef, useState, type FocusEvent, type KeyboardEvent, type PointerEvent, type ReactElement, type ReactNode, type Ref } from 'react';
import { DropdownMenu as M } from 'radix-ui';
import { ChevronRight } from 'lucide-react';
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
function MenuRoot({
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
          className={cx(
            'z-50 min-w-56 rounded-md border border-line bg-surface p-1 text-sm text-fg shadow-lg',
            className,
          )}
        >
          {children}
        </M.Content>
      </M.Portal>
    </M.Root>
  );
}

type TriggerProps = {
  onPointerDown?: (e: PointerEvent<HTMLElement>) => void;
  onFocus?: (e: FocusEvent<HTMLElement>) => void;
  onKeyDown?: (e: KeyboardEvent<HTMLElement>) => void;
};

/**
 * A Menu for places that show many at once (a row each): until its trigger is focused or pressed,
 * only the trigger is rendered, with the closed menu's attributes; then the menu takes over (open
 * if it was pressed) and keeps the focus where it was.
 */
export const Menu: (props: MenuProps) => ReactNode = MenuRoot;

export function LazyMenu(props: MenuProps & { trigger: ReactElement<TriggerProps> }) {
  const [armed, setArmed] = useState<null | { open: boolean; focused: boolean }>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (armed?.focused) triggerRef.current?.focus({ preventScroll: true });
  }, [armed]);
  if (armed) return <MenuRoot {...props} defaultOpen={armed.open} triggerRef={triggerRef} />;
  const own = props.trigger.props;
  const arm = (open: boolean, target: EventTarget) => setArmed({ open, focused: !open && target === document.activeElement });
  return cloneElement(props.trigger, {
    'aria-haspopup': 'menu',
    'aria-expanded': false,
    'data-state': 'closed',
    onFocus: (e: FocusEvent<HTMLElement>) => {
      own.onFocus?.(e);
      arm(false, e.currentTarget);
    },
    // What the menu's own trigger opens on: the main button without Ctrl, and Enter, Space or Down.
    onPointerDown: (e: PointerEvent<HTMLElement>) => {
      own.onPointerDown?.(e);
      if (e.button !== 0 || e.ctrlKey) return;
      e.preventDefault();
      arm(true, e.currentTarget);
    },
    onKeyDown: (e: KeyboardEvent<HTMLElement>) => {
      own.onKeyDown?.(e);
      if (e.key !== 'Enter' && e.key !== ' ' && e.key !== 'ArrowDown') return;
      e.preventDefault();
      arm(true, e.currentTarget);
    },
  } as TriggerProps);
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
export function MenuSub({ label, children }: { label: ReactNode; children: ReactNode }) {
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

export function MenuLabel({ children }: { children: ReactNode }) {
  return <M.Label className="px-2 py-1.5 text-xs font-semibold uppercase tracking-wide text-fg-muted">{children}</M.Label>;
}

export function MenuSeparator() {
  return <M.Separator className="my-1 h-px bg-line" />;
}

/** A non-item row inside a menu (switches, summaries); keeps keyboard focus on the items. */
export function MenuBlock({ children, className }: { children: ReactNode; className?: string }) {
  return <div className={cx('px-2 py-1.5', className)}>{children}</div>;
}
