import type { CSSProperties } from 'react';
import type { CustomFieldValueDisplay } from './ticket';

const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;
const NEUTRAL = '#9ca3af';

/** Inline colours of a chip; anything but #rrggbb falls back to neutral grey. */
export function chipStyle(color: string | null | undefined): { chip: CSSProperties; dot: CSSProperties } {
  const c = color && HEX_COLOR.test(color) ? color : NEUTRAL;
  return { chip: { backgroundColor: `${c}20`, borderColor: `${c}60` }, dot: { backgroundColor: c } };
}

/** Values worth a chip: those with something to show. */
export function chipValues(values: readonly CustomFieldValueDisplay[] | undefined): CustomFieldValueDisplay[] {
  return (values ?? []).filter((v) => v.display_value !== '');
}

export function CustomFieldChips({ values, className = '' }: { values: readonly CustomFieldValueDisplay[] | undefined; className?: string }) {
  const shown = chipValues(values);
  if (shown.length === 0) return null;
  return (
    <ul className={`flex flex-wrap gap-1 ${className}`} aria-label="Custom fields">
      {shown.map((v, i) => {
        const style = chipStyle(v.display_color);
        return (
          <li key={v.field_definition_id ?? i} className="inline-flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs" style={style.chip}>
            <span aria-hidden="true" className="inline-block size-1.5 rounded-full" style={style.dot} />
            <span className="font-medium">{v.field_label ?? ''}:</span>
            <span>{v.display_value}</span>
          </li>
        );
      })}
    </ul>
  );
}
