import { useLayoutEffect, useRef, useState, type HTMLAttributes, type ReactNode, type TdHTMLAttributes, type ThHTMLAttributes } from 'react';
import { cx } from './cx';

export function Table({ className, ...rest }: HTMLAttributes<HTMLTableElement>) {
  const box = useRef<HTMLDivElement>(null);
  const [scrolls, setScrolls] = useState(false);
  // A table wider than its box scrolls sideways; the keyboard can only scroll what it can focus.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setScrolls(el.scrollWidth > el.clientWidth + 1);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    if (el.firstElementChild) observer.observe(el.firstElementChild);
    return () => observer.disconnect();
  }, []);
  return (
    <div
      ref={box}
      className="w-full overflow-x-auto focus-visible:outline-2 focus-visible:outline-focus"
      {...(scrolls ? { tabIndex: 0, role: 'region', 'aria-label': rest['aria-label'] ?? 'Table, scrolls sideways' } : {})}
    >
      <table className={cx('w-full border-collapse text-left text-sm', className)} {...rest} />
    </div>
  );
}

export function Th({ className, ...rest }: ThHTMLAttributes<HTMLTableCellElement>) {
  return <th scope="col" className={cx('border-b border-line px-3 py-2 text-xs font-semibold uppercase tracking-wide text-fg-muted', className)} {...rest} />;
}

export function Td({ className, ...rest }: TdHTMLAttributes<HTMLTableCellElement>) {
  return <td className={cx('border-b border-line px-3 py-2', className)} {...rest} />;
}

export interface ResponsiveTableProps<T> {
  items: T[];
  /** The name of the card list shown on narrow screens. */
  label: string;
  /** A row as a card (`<li>`) on narrow screens. */
  card: (item: T) => ReactNode;
  /** The column heads of the wide table; each row's `<tr>` comes from `row`. */
  head: ReactNode;
  row: (item: T) => ReactNode;
}

/** Rows as cards on narrow screens and as a table on wide ones. */
export function ResponsiveTable<T>({ items, label, card, head, row }: ResponsiveTableProps<T>) {
  return (
    <>
      <ul className="space-y-2 md:hidden" aria-label={label}>
        {items.map(card)}
      </ul>
      <div className="hidden md:block">
        <Table>
          <thead>
            <tr>{head}</tr>
          </thead>
          <tbody>{items.map(row)}</tbody>
        </Table>
      </div>
    </>
  );
}
