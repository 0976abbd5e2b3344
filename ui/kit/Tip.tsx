import { cloneElement, useLayoutEffect, useRef, useState, type FocusEvent, type PointerEvent, type ReactElement, type ReactNode, type Ref } from 'react';
import { usePrimitives, wantPrimitives } from './primitives';

type TriggerProps = {
  onPointerEnter?: (e: PointerEvent<HTMLElement>) => void;
  onFocus?: (e: FocusEvent<HTMLElement>) => void;
  ref?: Ref<HTMLElement>;
};

export interface TipProps {
  /** One element that forwards pointer and focus handlers and its ref to the page. */
  children: ReactElement<TriggerProps>;
  content: ReactNode;
  side?: 'top' | 'right' | 'bottom' | 'left';
  sideOffset?: number;
  className?: string;
}

/**
 * A tooltip on its one child. The child is rendered on its own until the pointer enters it or it
 * takes the focus; then the tooltip's primitives load and take over, keeping the focus on it.
 */
export function Tip({ children, content, side, sideOffset, className }: TipProps) {
  const [armed, setArmed] = useState<null | { focused: boolean }>(null);
  const parts = usePrimitives(armed !== null);
  const triggerRef = useRef<HTMLElement>(null);
  const live = armed !== null && parts !== null;
  useLayoutEffect(() => {
    if (live && armed.focused) triggerRef.current?.focus({ preventScroll: true });
  }, [live, armed]);
  if (live) {
    const { Tooltip } = parts;
    return (
      <Tooltip.Provider delayDuration={300}>
        <Tooltip.Root>
          <Tooltip.Trigger asChild ref={triggerRef as Ref<HTMLButtonElement>}>
            {children}
          </Tooltip.Trigger>
          <Tooltip.Portal>
            <Tooltip.Content side={side} sideOffset={sideOffset} className={className}>
              {content}
            </Tooltip.Content>
          </Tooltip.Portal>
        </Tooltip.Root>
      </Tooltip.Provider>
    );
  }
  const own = children.props;
  return cloneElement(children, {
    onPointerEnter: (e: PointerEvent<HTMLElement>) => {
      own.onPointerEnter?.(e);
      setArmed((was) => was ?? { focused: false });
      wantPrimitives();
    },
    onFocus: (e: FocusEvent<HTMLElement>) => {
      own.onFocus?.(e);
      const focused = e.currentTarget === document.activeElement;
      setArmed((was) => ({ focused: focused || (was?.focused ?? false) }));
      wantPrimitives();
    },
  });
}
