import { cx } from './cx';
import { usePrimitives } from './primitives';

export interface SwitchProps {
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  /** Accessible name of the switch. */
  label: string;
  disabled?: boolean;
  className?: string;
}

export const switchRootClass =
  'relative inline-flex h-5 w-9 shrink-0 items-center rounded-full bg-line-strong transition-colors data-[state=checked]:bg-accent disabled:opacity-50';
export const switchThumbClass = 'block h-4 w-4 translate-x-0.5 rounded-full bg-white shadow transition-transform data-[state=checked]:translate-x-[18px]';

/**
 * A switch. Until the primitives' chunk is in (a moment, the first time one is shown) it draws
 * the same button, which already turns.
 */
export function Switch(props: SwitchProps) {
  const parts = usePrimitives(true);
  if (parts) return <parts.SwitchPart {...props} />;
  const { checked, onCheckedChange, label, disabled, className } = props;
  const state = checked ? 'checked' : 'unchecked';
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      data-state={state}
      disabled={disabled}
      onClick={() => onCheckedChange(!checked)}
      className={cx(switchRootClass, className)}
    >
      <span data-state={state} className={switchThumbClass} />
    </button>
  );
}
