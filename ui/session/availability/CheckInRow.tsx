import { cx } from '../../kit/cx';
import { Switch } from '../../kit/Switch';
import { MenuCheckboxItem } from '../../kit/Menu';
import { showToast } from '../../shell/notifications/centre';
import type { AvailabilityState } from './availability';
import { availabilityState, setAvailability, useAvailability } from './state';

export const CHECK_IN_SWITCH_LABEL = 'Checked in (on duty)';
export const CHECK_IN_FAILED = 'Could not change your check-in';

/** The line under the title. */
export function checkInExplanation(state: Pick<AvailabilityState, 'available' | 'reason'>): string {
  if (state.available) return 'On duty: you get new unassigned tickets';
  if (state.reason === 'idle') return 'Away: inactive for 15 minutes';
  if (state.reason === 'offline') return 'Away: Tavrix was closed';
  return 'Check in when you start your duty';
}

/** The user turned the switch (or chose the row in a menu): check in or out, and say so when refused. */
export async function changeCheckIn(available: boolean): Promise<boolean> {
  const accepted = await setAvailability(available, 'manual');
  if (!accepted) showToast(CHECK_IN_FAILED, 'error');
  return accepted;
}

/** Flips the current state, for a menu item that carries the row. */
export function toggleCheckIn(): Promise<boolean> {
  const s = availabilityState.getState();
  if (!s.loaded || s.unsupported || s.saving) return Promise.resolve(false);
  return changeCheckIn(!s.available);
}

function Dot({ available, className }: { available: boolean; className?: string }) {
  return <span aria-hidden className={cx('inline-block h-2.5 w-2.5 shrink-0 rounded-full', available ? 'bg-emerald-500' : 'bg-slate-400', className)} />;
}

/** The account menus' check-in row; renders nothing unless the state is loaded and supported. */
export function CheckInRow({ className }: { className?: string }) {
  const loaded = useAvailability((s) => s.loaded);
  const unsupported = useAvailability((s) => s.unsupported);
  const available = useAvailability((s) => s.available);
  const reason = useAvailability((s) => s.reason);
  const saving = useAvailability((s) => s.saving);
  if (!loaded || unsupported) return null;
  return (
    <div className={cx('flex items-center gap-3', className)} data-testid="check-in-row">
      <Dot available={available} />
      <div className="min-w-0 flex-1">
        <p className="text-sm font-medium">{available ? 'Checked in' : 'Away'}</p>
        <p className="text-xs text-fg-muted">{checkInExplanation({ available, reason })}</p>
      </div>
      <Switch checked={available} disabled={saving} label={CHECK_IN_SWITCH_LABEL} onCheckedChange={(next) => void changeCheckIn(next)} />
    </div>
  );
}

/** A switch's look without its own control, for a row that is itself the control. */
function SwitchFace({ on, disabled }: { on: boolean; disabled: boolean }) {
  return (
    <span
      aria-hidden
      className={cx(
        'relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors',
        on ? 'bg-violet-600' : 'bg-slate-300 dark:bg-slate-600',
        disabled && 'opacity-50',
      )}
    >
      <span className={cx('block h-4 w-4 rounded-full bg-white shadow transition-transform', on ? 'translate-x-[18px]' : 'translate-x-0.5')} />
    </span>
  );
}

/**
 * The check-in row inside an account menu. Menus move focus with the arrow keys
 * and never with Tab, so the whole row is the menu's checkbox item: Enter or Space
 * (or a click) flips it, and the menu stays open to show the result.
 */
export function CheckInMenuItem({ className }: { className?: string }) {
  const loaded = useAvailability((s) => s.loaded);
  const unsupported = useAvailability((s) => s.unsupported);
  const available = useAvailability((s) => s.available);
  const reason = useAvailability((s) => s.reason);
  const saving = useAvailability((s) => s.saving);
  if (!loaded || unsupported) return null;
  return (
    <MenuCheckboxItem
      checked={available}
      disabled={saving}
      aria-label={CHECK_IN_SWITCH_LABEL}
      onSelect={(event) => event.preventDefault()}
      onCheckedChange={(next) => void changeCheckIn(next === true)}
      data-testid="check-in-row"
      className={cx(
        'flex cursor-default select-none items-center gap-3 rounded px-2 py-1.5 outline-none data-[disabled]:opacity-70 data-[highlighted]:bg-slate-100 dark:data-[highlighted]:bg-slate-800',
        className,
      )}
    >
      <Dot available={available} />
      <span className="min-w-0 flex-1">
        <span className="block text-sm font-medium">{available ? 'Checked in' : 'Away'}</span>
        <span className="block text-xs text-fg-muted">{checkInExplanation({ available, reason })}</span>
      </span>
      <SwitchFace on={available} disabled={saving} />
    </MenuCheckboxItem>
  );
}

/** The small dot on an account menu's avatar; renders nothing unless the state is loaded and supported. */
export function AvailabilityDot({ className }: { className?: string }) {
  const loaded = useAvailability((s) => s.loaded);
  const unsupported = useAvailability((s) => s.unsupported);
  const available = useAvailability((s) => s.available);
  if (!loaded || unsupported) return null;
  const label = available ? 'Checked in' : 'Away';
  return (
    <span
      role="img"
      aria-label={label}
      title={label}
      data-testid="availability-dot"
      className={cx('inline-block h-2.5 w-2.5 rounded-full ring-2 ring-white dark:ring-slate-900', available ? 'bg-emerald-500' : 'bg-slate-400', className)}
    />
  );
}
