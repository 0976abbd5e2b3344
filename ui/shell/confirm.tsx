import { create } from 'zustand';
import { Button } from '../kit/Button';
import { useMountedClosedFirst, usePrimitives } from '../kit/primitives';

export interface ConfirmOptions {
  title?: string;
  confirmText?: string;
  cancelText?: string;
  destructive?: boolean;
}

export interface ConfirmState {
  open: boolean;
  title: string;
  message: string;
  confirmText: string;
  cancelText: string;
  destructive: boolean;
  resolve: ((confirmed: boolean) => void) | null;
}

const closed: ConfirmState = {
  open: false,
  title: 'Are you sure?',
  message: '',
  confirmText: 'Confirm',
  cancelText: 'Cancel',
  destructive: false,
  resolve: null,
};

/** The shared dialog's single request. */
export const confirmState = create<ConfirmState>(() => closed);

/**
 * Asks the user to confirm through the shared dialog. Resolves true for the confirm button and false
 * for cancel or any other way of closing. A newer request replaces an open one, which then resolves false.
 */
export function askConfirm(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  return new Promise<boolean>((resolve) => {
    confirmState.getState().resolve?.(false);
    confirmState.setState({
      open: true,
      title: options.title ?? closed.title,
      message,
      confirmText: options.confirmText ?? closed.confirmText,
      cancelText: options.cancelText ?? closed.cancelText,
      destructive: options.destructive ?? false,
      resolve,
    });
  });
}

function settle(confirmed: boolean): void {
  const { resolve } = confirmState.getState();
  confirmState.setState({ open: false, resolve: null });
  resolve?.(confirmed);
}

/** Mounted once by the workspace layout; its primitives load with the first request. */
export function ConfirmDialog() {
  const state = confirmState();
  const parts = usePrimitives(state.open);
  const settled = useMountedClosedFirst(parts);
  if (!parts) return null;
  const { AlertDialog } = parts;
  return (
    <AlertDialog.Root open={state.open && settled} onOpenChange={(open) => !open && settle(false)}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 z-[60] bg-slate-900/40" />
        <AlertDialog.Content className="fixed left-1/2 top-1/2 z-[61] w-[calc(100vw-2rem)] max-w-md -translate-x-1/2 -translate-y-1/2 rounded-lg bg-surface p-5 shadow-xl focus:outline-none dark:text-slate-100">
          <AlertDialog.Title className="text-lg font-semibold">{state.title}</AlertDialog.Title>
          {state.message ? (
            <AlertDialog.Description className="mt-2 text-sm text-fg-muted">{state.message}</AlertDialog.Description>
          ) : (
            <AlertDialog.Description className="sr-only">{state.title}</AlertDialog.Description>
          )}
          <div className="mt-5 flex justify-end gap-2">
            <AlertDialog.Cancel asChild>
              <Button variant="secondary" onClick={() => settle(false)}>
                {state.cancelText}
              </Button>
            </AlertDialog.Cancel>
            <AlertDialog.Action asChild>
              <Button variant={state.destructive ? 'danger' : 'primary'} onClick={() => settle(true)}>
                {state.confirmText}
              </Button>
            </AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
