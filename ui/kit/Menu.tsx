import {
  cloneElement,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentProps,
  type FocusEvent,
  type KeyboardEvent,
  type PointerEvent,
  type ReactElement,
  type ReactNode,
} from 'react';
import type { DropdownMenu } from 'radix-ui';
import { cx } from './cx';
import type { LazyModule } from './lazyModule';
import { loadedPrimitives, usePrimitives, wantPrimitives, type Primitives } from './primitives';

type TriggerProps = {
  onPointerDown?: (e: PointerEvent<HTMLElement>) => void;
  onFocus?: (e: FocusEvent<HTMLElement>) => void;
  onKeyDown?: (e: KeyboardEvent<HTMLElement>) => void;
};

export interface MenuProps {
  /** One focusable element that forwards focus, pointer and key handlers to the page. */
  trigger: ReactElement<TriggerProps>;
  children: ReactNode;
  align?: 'start' | 'center' | 'end';
  side?: 'top' | 'right' | 'bottom' | 'left';
  className?: string;
  /** The menu's accessible name. */
  label?: string;
  /** Code only the items use, loaded with the primitives: the menu opens once both are in. */
  content?: LazyModule<unknown>;
}

// A menu without `content` is ready with its primitives. (A menu keeps or lacks `content` for
// its whole life, so the hooks behind `use` are the same on every render.)
const nothingMore: LazyModule<unknown> = { load: () => Promise.resolve(true), loaded: () => true, use: () => true };

/**
 * Until its trigger is focused or pressed, only the trigger is rendered, with the closed menu's
 * attributes; then the menu takes over (open if it was pressed, once its primitives are in) and
 * keeps the focus where it was.
 */
function ArmedMenu({ eager, content = nothingMore, ...props }: MenuProps & { eager: boolean }) {
  const [armed, setArmed] = useState<null | { open: boolean; focused: boolean }>(eager ? { open: false, focused: false } : null);
  const parts = usePrimitives(armed !== null);
  const more = content.use(armed !== null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const live = armed !== null && parts !== null && more !== null;
  useLayoutEffect(() => {
    if (live && armed.focused) triggerRef.current?.focus({ preventScroll: true });
  }, [live, armed]);
  if (live) return <parts.MenuRoot {...props} defaultOpen={armed.open} triggerRef={triggerRef} />;
  const own = props.trigger.props;
  const arm = (open: boolean, target: EventTarget) => {
    setArmed((was) => ({ open: open || (was?.open ?? false), focused: was?.focused || (!open && target === document.activeElement) }));
    wantPrimitives();
    content.load().catch((error: unknown) => console.warn('Could not load a menu:', error));
  };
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

/**
 * A dropdown menu opened by its trigger. Before the primitives are loaded it starts as a
 * LazyMenu; once they are, it renders the menu at once.
 */
export function Menu(props: MenuProps) {
  const [eager] = useState(() => loadedPrimitives() !== null);
  return <ArmedMenu {...props} eager={eager} />;
}

/** A Menu for places that show many at once (a row each): the menu is rendered only once its trigger is used. */
export function LazyMenu(props: MenuProps) {
  return <ArmedMenu {...props} eager={false} />;
}

// The items render only inside an open menu, so the primitives are in by then.
const parts = (): Primitives => loadedPrimitives()!;

export function MenuItem(props: { children: ReactNode; onSelect?: (event: Event) => void; danger?: boolean; className?: string }) {
  const { MenuItemPart } = parts();
  return <MenuItemPart {...props} />;
}

/** A submenu: an item that opens its own menu to the side (Right arrow, Enter or hover). */
export function MenuSub(props: { label: ReactNode; children: ReactNode }) {
  const { MenuSubPart } = parts();
  return <MenuSubPart {...props} />;
}

export function MenuLabel(props: { children: ReactNode }) {
  const { MenuLabelPart } = parts();
  return <MenuLabelPart {...props} />;
}

export function MenuSeparator() {
  const { MenuSeparatorPart } = parts();
  return <MenuSeparatorPart />;
}

/** A menu item that is a checkbox: the row carries its state. */
export function MenuCheckboxItem(props: ComponentProps<typeof DropdownMenu.CheckboxItem>) {
  const { MenuCheckboxItemPart } = parts();
  return <MenuCheckboxItemPart {...props} />;
}

/** A non-item row inside a menu (switches, summaries); keeps keyboard focus on the items. */
export function MenuBlock({ children, className }: { children: ReactNode; className?: string }) {
  return <div className={cx('px-2 py-1.5', className)}>{children}</div>;
}
