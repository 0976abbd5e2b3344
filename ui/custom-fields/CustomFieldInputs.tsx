import { useEffect, useId, useState, type ReactNode } from 'react';
import { cx } from '../kit/cx';
import { defaultValues, listHas, toggleListValue, type EntityType, type FieldDefinition, type FieldOption, type FieldValues } from './customField';
import { customFields } from './customFieldsService';

/**
 * Where the renderer runs: the contact and organization create forms, the
 * ticket create form, the ticket editor of the detail, or the editor of the
 * ticket list's row menu. Each place has kept its own captions and inputs.
 */
export type RendererVariant = 'create' | 'ticketCreate' | 'ticketEditor' | 'ticketRowEditor';

/** Loads the active definitions of an entity type and keeps the form's values; none when the load fails. */
export function useActiveCustomFields(nick: string, entity: EntityType, reloadKey: unknown = 0, enabled = true) {
  const [definitions, setDefinitions] = useState<FieldDefinition[]>([]);
  const [values, setValues] = useState<FieldValues>({});
  useEffect(() => {
    if (!enabled) return;
    const controller = new AbortController();
    customFields
      .activeDefinitions(nick, entity, { signal: controller.signal })
      .then((defs) => {
        if (controller.signal.aborted) return;
        setDefinitions(defs);
        setValues((v) => ({ ...defaultValues(defs), ...v }));
      })
      .catch((error: unknown) => {
        if (!controller.signal.aborted) console.error('loadCustomFields:', error);
      });
    return () => controller.abort();
  }, [nick, entity, reloadKey, enabled]);
  const setValue = (id: string, value: string) => setValues((v) => ({ ...v, [id]: value }));
  return { definitions, values, setValue, setValues };
}

/** The definitions that must be filled before the ticket editor saves. */
export function missingRequired(definitions: FieldDefinition[], values: FieldValues): FieldDefinition[] {
  return definitions.filter((d) => d.is_required && (values[d.id] ?? '').trim() === '');
}

export interface CustomFieldsSectionProps {
  definitions: FieldDefinition[];
  values: FieldValues;
  onChange: (id: string, value: string) => void;
  variant?: RendererVariant;
  disabled?: boolean;
}

/** The "Custom Fields" section of a form; nothing without definitions. */
export function CustomFieldsSection(props: CustomFieldsSectionProps) {
  if (props.definitions.length === 0) return null;
  const row = props.variant === 'ticketRowEditor';
  return (
    <fieldset className={row ? 'space-y-2' : 'space-y-3'}>
      <legend className={row ? 'font-medium' : 'text-sm font-semibold'}>Custom Fields</legend>
      <CustomFieldInputs {...props} />
    </fieldset>
  );
}

/** One input per definition, of its type. */
export function CustomFieldInputs({ definitions, values, onChange, variant = 'create', disabled }: CustomFieldsSectionProps) {
  const inputs = definitions.map((d) => (
    <FieldInput key={d.id} definition={d} value={values[d.id]} onChange={(v) => onChange(d.id, v)} variant={variant} disabled={disabled} />
  ));
  return variant === 'ticketRowEditor' ? <>{inputs}</> : <div className="grid gap-3 sm:grid-cols-2">{inputs}</div>;
}

/** The input a definition gets in one place. */
type InputKind =
  | { kind: 'box'; type: string }
  | { kind: 'lines' }
  | { kind: 'choice'; options: readonly { value: string; label: string }[]; empty: string; emptyDisabled: boolean }
  | { kind: 'several'; options: readonly FieldOption[] }
  | { kind: 'flag'; caption: string | null }
  | { kind: 'none' };

// The type of the text box each field type gets; the ticket editor keeps the browser's own email
// and address inputs, the row editor its telephone one too.
const FORM_BOXES = new Map([
  ['text', 'text'],
  ['phone', 'text'],
  ['email', 'text'],
  ['url', 'text'],
  ['number', 'number'],
  ['decimal', 'number'],
  ['date', 'date'],
  ['datetime', 'datetime-local'],
]);
const EDITOR_BOXES = new Map([...FORM_BOXES, ['email', 'email'], ['url', 'url']]);
const ROW_BOXES = new Map([
  ['date', 'date'],
  ['datetime', 'datetime-local'],
  ['number', 'number'],
  ['email', 'email'],
  ['url', 'url'],
  ['phone', 'tel'],
]);
const TRUE_FALSE = [
  { value: 'true', label: 'True' },
  { value: 'false', label: 'False' },
];

/** The options a single- or multi-choice input offers. */
function offered(options: FieldOption[], variant: RendererVariant): FieldOption[] {
  if (variant === 'ticketRowEditor') return options;
  return variant === 'create' ? options.filter((o) => o.is_active === true) : options.filter((o) => o.is_active !== false);
}

function inputKind(d: FieldDefinition, variant: RendererVariant): InputKind {
  const options = offered(d.options, variant);
  if (variant === 'ticketRowEditor') {
    const t = d.field_type;
    if (t === 'select' || t === 'radio') return { kind: 'choice', options, empty: '— None —', emptyDisabled: false };
    if (t === 'checkbox') return { kind: 'choice', options: TRUE_FALSE, empty: '— None —', emptyDisabled: false };
    if (t === 'textarea') return { kind: 'lines' };
    return { kind: 'box', type: ROW_BOXES.get(t) ?? 'text' };
  }
  const editor = variant === 'ticketEditor';
  const t = editor ? (d.field_type || 'text').toLowerCase() : d.field_type;
  switch (t) {
    case 'multi_line':
      return { kind: 'lines' };
    case 'select':
    case 'radio':
      return { kind: 'choice', options, empty: editor ? 'Select…' : d.placeholder || 'Select option', emptyDisabled: !editor };
    case 'multi_select':
      return { kind: 'several', options };
    case 'checkbox':
      return { kind: 'flag', caption: editor ? d.placeholder || 'Yes' : null };
  }
  const box = (editor ? EDITOR_BOXES : FORM_BOXES).get(t);
  // The editor treats every other type as text; the create forms show only the caption.
  if (box) return { kind: 'box', type: box };
  return editor ? { kind: 'box', type: 'text' } : { kind: 'none' };
}

const boxClass =
  'w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg placeholder:text-slate-400 focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';
const FORM_LOOK = { box: cx(boxClass, 'h-10'), lines: cx(boxClass, 'py-2') };
const ROW_LOOK = {
  box: 'h-10 w-full rounded-md border border-line-strong px-2 dark:bg-slate-900',
  lines: 'min-h-16 w-full rounded-md border border-slate-300 p-2',
};

interface FieldInputProps {
  definition: FieldDefinition;
  value: string | undefined;
  onChange: (value: string) => void;
  variant: RendererVariant;
  disabled?: boolean;
}

function FieldInput({ definition: d, value, onChange, variant, disabled }: FieldInputProps) {
  const id = useId();
  const row = variant === 'ticketRowEditor';
  const caption = (variant === 'ticketEditor' || row) && d.field_label ? d.field_label : d.label;
  const placeholder = row ? `Enter ${caption}` : d.placeholder;
  const look = row ? ROW_LOOK : FORM_LOOK;
  const text = value ?? '';
  const kind = inputKind(d, variant);

  let input: ReactNode = null;
  switch (kind.kind) {
    case 'box':
      input = (
        <input
          id={id}
          type={kind.type}
          className={look.box}
          placeholder={placeholder}
          value={text}
          disabled={disabled}
          onChange={(e) => onChange(e.target.value)}
        />
      );
      break;
    case 'lines':
      input = (
        <textarea
          id={id}
          rows={row ? undefined : 3}
          className={look.lines}
          placeholder={placeholder}
          value={text}
          disabled={disabled}
          onChange={(e) => onChange(e.target.value)}
        />
      );
      break;
    case 'choice':
      input = (
        <select
          id={id}
          className={look.box}
          value={kind.options.some((o) => o.value === text) ? text : ''}
          disabled={disabled}
          onChange={(e) => onChange(e.target.value)}
        >
          <option value="" disabled={kind.emptyDisabled}>
            {kind.empty}
          </option>
          {kind.options.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      );
      break;
    case 'several':
      input = (
        <div role="group" aria-labelledby={`${id}-caption`} className="flex flex-wrap gap-x-4 gap-y-1">
          {kind.options.map((o) => (
            <label key={o.value} className="flex items-center gap-2 text-sm">
              <input
                type="checkbox"
                checked={listHas(text, o.value)}
                disabled={disabled}
                onChange={(e) => onChange(toggleListValue(text, o.value, e.target.checked))}
              />
              {o.label}
            </label>
          ))}
        </div>
      );
      break;
    case 'flag': {
      const box = (
        <input
          id={id}
          type="checkbox"
          className={kind.caption === null ? 'h-4 w-4' : undefined}
          checked={text === 'true'}
          disabled={disabled}
          onChange={(e) => onChange(e.target.checked ? 'true' : 'false')}
        />
      );
      input =
        kind.caption === null ? (
          box
        ) : (
          <label className="flex items-center gap-2 text-sm">
            {box}
            {kind.caption}
          </label>
        );
      break;
    }
    case 'none':
      break;
  }

  // The row editor's inputs sit inside their caption, without marks or hints.
  if (row) {
    return (
      <label className="block">
        <span className="mb-1 block">{caption}</span>
        {input}
      </label>
    );
  }
  const mark = d.is_required ? (
    <span className="ml-0.5 text-danger-fg" aria-hidden="true">
      *
    </span>
  ) : null;
  const wide = variant === 'ticketEditor' && (kind.kind === 'lines' || kind.kind === 'several');
  return (
    <div className={cx('space-y-1', wide && 'sm:col-span-2')}>
      {input && kind.kind !== 'several' ? (
        <label htmlFor={id} id={`${id}-caption`} className="block text-sm font-medium">
          {caption}
          {mark}
        </label>
      ) : (
        <span id={`${id}-caption`} className="block text-sm font-medium">
          {caption}
          {mark}
        </span>
      )}
      {input}
      {d.tooltip ? <p className="text-xs text-fg-muted">{d.tooltip}</p> : null}
    </div>
  );
}
