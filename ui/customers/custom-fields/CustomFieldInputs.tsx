import { useEffect, useId, useState, type ReactNode } from 'react';
import { cx } from '../../kit/cx';
import { defaultValues, listHas, readDefinitions, toggleListValue, type EntityType, type FieldDefinition, type FieldOption, type FieldValues } from './customField';
import { customFields } from './customFieldsService';

/**
 * Where the renderer runs: the contact and organization create forms, the
 * ticket create form, or the ticket editor.
 */
export type RendererVariant = 'create' | 'ticketCreate' | 'ticketEditor';

const boxClass =
  'w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg placeholder:text-slate-400 focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';

/** The options a single- or multi-choice input offers. */
function offered(options: FieldOption[], variant: RendererVariant): FieldOption[] {
  return variant === 'create' ? options.filter((o) => o.is_active === true) : options.filter((o) => o.is_active !== false);
}

/** Loads the active definitions of an entity type and keeps the form's values; none when the load fails. */
export function useActiveCustomFields(nick: string, entity: EntityType, reloadKey: unknown = 0, enabled = true) {
  const [definitions, setDefinitions] = useState<FieldDefinition[]>([]);
  const [values, setValues] = useState<FieldValues>({});
  useEffect(() => {
    if (!enabled) return;
    const controller = new AbortController();
    customFields
      .active(nick, entity, { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted) return;
        if (!answer.success) {
          setDefinitions([]);
          return;
        }
        const defs = readDefinitions(answer.body);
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
  return (
    <fieldset className="space-y-3">
      <legend className="text-sm font-semibold">Custom Fields</legend>
      <CustomFieldInputs {...props} />
    </fieldset>
  );
}

/** One input per definition, of its type. */
export function CustomFieldInputs({ definitions, values, onChange, variant = 'create', disabled }: CustomFieldsSectionProps) {
  return (
    <div className="grid gap-3 sm:grid-cols-2">
      {definitions.map((d) => (
        <FieldInput key={d.id} definition={d} value={values[d.id]} onChange={(v) => onChange(d.id, v)} variant={variant} disabled={disabled} />
      ))}
    </div>
  );
}

interface FieldInputProps {
  definition: FieldDefinition;
  value: string | undefined;
  onChange: (value: string) => void;
  variant: RendererVariant;
  disabled?: boolean;
}

function FieldInput({ definition: d, value, onChange, variant, disabled }: FieldInputProps) {
  const id = useId();
  const editor = variant === 'ticketEditor';
  const type = editor ? (d.field_type || 'text').toLowerCase() : d.field_type;
  const caption = editor && d.field_label ? d.field_label : d.label;
  const text = value ?? '';
  const wide = editor && (type === 'multi_line' || type === 'multi_select');
  const options = offered(d.options, variant);

  const box = (inputType: string) => (
    <input id={id} type={inputType} className={cx(boxClass, 'h-10')} placeholder={d.placeholder} value={text} disabled={disabled} onChange={(e) => onChange(e.target.value)} />
  );

  let input: ReactNode = null;
  let labelled = true;
  switch (type) {
    case 'text':
    case 'phone':
      input = box('text');
      break;
    case 'email':
    case 'url':
      input = box(editor ? type : 'text');
      break;
    case 'number':
    case 'decimal':
      input = box('number');
      break;
    case 'date':
      input = box('date');
      break;
    case 'datetime':
      input = box('datetime-local');
      break;
    case 'multi_line':
      input = <textarea id={id} rows={3} className={cx(boxClass, 'py-2')} placeholder={d.placeholder} value={text} disabled={disabled} onChange={(e) => onChange(e.target.value)} />;
      break;
    case 'select':
    case 'radio':
      input = (
        <select id={id} className={cx(boxClass, 'h-10')} value={options.some((o) => o.value === text) ? text : ''} disabled={disabled} onChange={(e) => onChange(e.target.value)}>
          <option value="" disabled={!editor}>
            {editor ? 'Select…' : d.placeholder || 'Select option'}
          </option>
          {options.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      );
      break;
    case 'multi_select':
      labelled = false;
      input = (
        <div role="group" aria-labelledby={`${id}-caption`} className="flex flex-wrap gap-x-4 gap-y-1">
          {options.map((o) => (
            <label key={o.value} className="flex items-center gap-2 text-sm">
              <input type="checkbox" checked={listHas(text, o.value)} disabled={disabled} onChange={(e) => onChange(toggleListValue(text, o.value, e.target.checked))} />
              {o.label}
            </label>
          ))}
        </div>
      );
      break;
    case 'checkbox':
      input = editor ? (
        <label className="flex items-center gap-2 text-sm">
          <input id={id} type="checkbox" checked={text === 'true'} disabled={disabled} onChange={(e) => onChange(e.target.checked ? 'true' : 'false')} />
          {d.placeholder || 'Yes'}
        </label>
      ) : (
        <input id={id} type="checkbox" className="h-4 w-4" checked={text === 'true'} disabled={disabled} onChange={(e) => onChange(e.target.checked ? 'true' : 'false')} />
      );
      break;
    default:
      // The editor treats every other type as text; the create forms show only the caption.
      if (editor) input = box('text');
  }

  return (
    <div className={cx('space-y-1', wide && 'sm:col-span-2')}>
      {labelled && input ? (
        <label htmlFor={id} id={`${id}-caption`} className="block text-sm font-medium">
          {caption}
          {d.is_required ? <span className="ml-0.5 text-danger-fg" aria-hidden="true">*</span> : null}
        </label>
      ) : (
        <span id={`${id}-caption`} className="block text-sm font-medium">
          {caption}
          {d.is_required ? <span className="ml-0.5 text-danger-fg" aria-hidden="true">*</span> : null}
        </span>
      )}
      {input}
      {d.tooltip ? <p className="text-xs text-fg-muted">{d.tooltip}</p> : null}
    </div>
  );
}
