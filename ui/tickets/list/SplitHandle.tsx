import { useRef, type PointerEvent } from 'react';
import { clampListWidth, keyedListWidth, MIN_LIST_WIDTH, SPLIT_STEP } from './split';

export interface SplitHandleProps {
  /** The list width shown. */
  width: number;
  /** The list element, whose real width a drag starts from (it may be narrower than asked). */
  list: () => HTMLElement | null;
  onChange: (width: number) => void;
  /** A drag or key is over: the width to remember. */
  onCommit: (width: number) => void;
  /** Fixed bounds of the list's width, instead of the ones that follow the split area. */
  bounds?: { min: number; max: number };
}

function boundedWidth(key: string, width: number, { min, max }: { min: number; max: number }): number | null {
  const clamp = (w: number) => Math.round(Math.min(max, Math.max(min, w)));
  switch (key) {
    case 'ArrowLeft':
      return clamp(width - SPLIT_STEP);
    case 'ArrowRight':
      return clamp(width + SPLIT_STEP);
    case 'Home':
      return min;
    case 'End':
      return max;
    default:
      return null;
  }
}

/** The bar between the list and the open tickets: dragged, or moved with the arrow keys. */
export function SplitHandle({ width, list, onChange, onCommit, bounds }: SplitHandleProps) {
  const clamp = (w: number, total: number) => (bounds ? Math.round(Math.min(bounds.max, Math.max(bounds.min, w))) : clampListWidth(w, total));
  const drag = useRef<{ x: number; start: number; total: number; last: number } | null>(null);
  const area = () => {
    const el = list();
    return el?.parentElement?.getBoundingClientRect().width ?? 0;
  };
  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const start = list()?.getBoundingClientRect().width || width;
    drag.current = { x: e.clientX, start, total: area(), last: start };
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    d.last = clamp(d.start + e.clientX - d.x, d.total);
    onChange(d.last);
  };
  const end = () => {
    const d = drag.current;
    drag.current = null;
    if (d) onCommit(d.last);
  };
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="Resize ticket list"
      aria-valuenow={Math.round(width)}
      aria-valuemin={bounds?.min ?? MIN_LIST_WIDTH}
      aria-valuemax={bounds?.max}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={end}
      onPointerCancel={end}
      onKeyDown={(e) => {
        const next = bounds ? boundedWidth(e.key, width, bounds) : keyedListWidth(e.key, width, area());
        if (next === null) return;
        e.preventDefault();
        onChange(next);
        onCommit(next);
      }}
      className="group flex w-2 shrink-0 cursor-col-resize touch-none items-stretch justify-center rounded focus:outline-none focus-visible:ring-2 focus-visible:ring-focus"
    >
      <span aria-hidden="true" className="w-px bg-line group-hover:w-0.5 group-hover:bg-violet-400" />
    </div>
  );
}
