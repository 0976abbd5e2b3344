import { Switch as S } from 'radix-ui';
import { cx } from './cx';
import { switchRootClass, switchThumbClass, type SwitchProps } from './Switch';

export function SwitchPart({ checked, onCheckedChange, label, disabled, className }: SwitchProps) {
  return (
    <S.Root checked={checked} onCheckedChange={onCheckedChange} disabled={disabled} aria-label={label} className={cx(switchRootClass, className)}>
      <S.Thumb className={switchThumbClass} />
    </S.Root>
  );
}
