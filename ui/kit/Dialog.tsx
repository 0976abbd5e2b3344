import type { ReactNode } from 'react';
import { useMountedClosedFirst, usePrimitives } from './primitives';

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

export interface SheetProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
}

/** A modal dialog: traps focus, closes on Escape and on the overlay. Its primitives load when it first opens. */
export function Dialog(props: DialogProps) {
  const parts = usePrimitives(props.open);
  const settled = useMountedClosedFirst(parts);
  return parts ? <parts.DialogFrame {...props} open={props.open && settled} /> : null;
}

/** A panel that slides in from the right-hand edge; its primitives load when it first opens. */
export function Sheet(props: SheetProps) {
  const parts = usePrimitives(props.open);
  const settled = useMountedClosedFirst(parts);
  return parts ? <parts.SheetFrame {...props} open={props.open && settled} /> : null;
}
