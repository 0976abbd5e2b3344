// Custom-field definitions and values: the records, how options are stored,
// and how answers are read.
import { anyText, dataOf, listItems } from '../session';

export type EntityType = 'contact' | 'organization' | 'ticket';
export const ENTITY_TYPES: readonly EntityType[] = ['contact', 'organization', 'ticket'];

export interface FieldOption {
  label: string;
  value: string;
  /** Absent on options that were saved as plain labels. */
  color?: string;
  is_active?: boolean;
}

export interface FieldDefinition {
  id: string;
  name: string;
  label: string;
  field_type: string;
  placeholder: string;
  is_required: boolean;
  entity_type: string;
  options: FieldOption[];
  entry_status: number;
  default_value?: string;
  tooltip?: string;
  field_label?: string;
}

/** A value as exchanged with the value endpoints. */
export interface FieldValue {
  field_definition_id: string;
  value: string;
}

/** Definition id → value (text). */
export type FieldValues = Record<string, string>;

export const DEFAULT_OPTION_COLOR = '#6b7280';
export const CHOICE_TYPES: readonly string[] = ['select', 'multi_select', 'radio'];

/** The types the settings screen creates, with their captions. */
export const OFFERED_TYPES: readonly { type: string; caption: string }[] = [
  { type: 'text', caption: 'Text' },
  { type: 'number', caption: 'Number' },
  { type: 'date', caption: 'Date' },
  { type: 'select', caption: 'Select' },
  { type: 'multi_select', caption: 'Multi Select' },
  { type: 'radio', caption: 'Radio' },
  { type: 'checkbox', caption: 'Checkbox' },
];

export const isChoiceType = (type: string) => CHOICE_TYPES.includes(type);

/** The stored value of an option: the label lower-cased, each run of white space one underscore. */
export function optionValue(label: string): string {
  return label.trim().toLowerCase().replace(/\s+/g, '_');
}

function readOption(raw: unknown): FieldOption | null {
  if (typeof raw === 'string') return { label: raw, value: raw };
  if (typeof raw !== 'object' || raw === null) return null;
  const o = raw as Record<string, unknown>;
  const label = typeof o.label === 'string' ? o.label : String(o.value ?? '');
  const option: FieldOption = { label, value: typeof o.value === 'string' ? o.value : optionValue(label) };
  if (typeof o.color === 'string' && o.color !== '') option.color = o.color;
  if (typeof o.is_active === 'boolean') option.is_active = o.is_active;
  return option;
}

export function readDefinition(raw: unknown): FieldDefinition | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const d = raw as Record<string, unknown>;
  if (d.id === undefined || d.id === null) return null;
  const def: FieldDefinition = {
    id: String(d.id),
    name: anyText(d.name),
    label: anyText(d.label),
    field_type: anyText(d.field_type),
    placeholder: anyText(d.placeholder),
    is_required: d.is_required === true,
    entity_type: anyText(d.entity_type),
    options: Array.isArray(d.options) ? d.options.map(readOption).filter((o): o is FieldOption => o !== null) : [],
    entry_status: Number(d.entry_status ?? 0),
  };
  if (typeof d.default_value === 'string' && d.default_value !== '') def.default_value = d.default_value;
  if (typeof d.tooltip === 'string' && d.tooltip !== '') def.tooltip = d.tooltip;
  if (typeof d.field_label === 'string' && d.field_label !== '') def.field_label = d.field_label;
  return def;
}

/** The definitions of a list answer (`data` is the list). */
export function readDefinitions(body: unknown): FieldDefinition[] {
  const data = dataOf(body);
  const rows = Array.isArray(data) ? data : listItems(body);
  return rows.map(readDefinition).filter((d): d is FieldDefinition => d !== null);
}

/** A record's values: the id may come as `field_definition_id`, `field_id` or `definition_id`; the list as `data` or `data.items`. */
export function readValues(body: unknown): FieldValues {
  const out: FieldValues = {};
  for (const row of listItems<Record<string, unknown>>(body)) {
    if (typeof row !== 'object' || row === null) continue;
    const id = row.field_definition_id ?? row.field_id ?? row.definition_id;
    if (id === undefined || id === null) continue;
    out[String(id)] = row.value === undefined || row.value === null ? '' : String(row.value);
  }
  return out;
}

/** The value records of the filled values; blank ones are left out. */
export function filledRecords(values: FieldValues): FieldValue[] {
  return Object.entries(values)
    .filter(([, v]) => v !== undefined && v !== null && String(v).trim() !== '')
    .map(([id, v]) => ({ field_definition_id: id, value: String(v) }));
}

/** One value record per definition, blank where nothing is set: a full replacement of a record's values. */
export function recordsOf(definitions: readonly FieldDefinition[], values: FieldValues): FieldValue[] {
  return definitions.map((d) => ({ field_definition_id: d.id, value: values[d.id] ?? '' }));
}

/** The starting map of a create form: every definition's default value. */
export function defaultValues(definitions: FieldDefinition[]): FieldValues {
  const out: FieldValues = {};
  for (const d of definitions) if (d.default_value) out[d.id] = d.default_value;
  return out;
}

/** What the definition dialog edits. */
export interface DefinitionForm {
  name: string;
  label: string;
  field_type: string;
  placeholder: string;
  is_required: boolean;
  options: { label: string; color?: string }[];
}

export const EMPTY_DEFINITION_FORM: DefinitionForm = { name: '', label: '', field_type: 'text', placeholder: '', is_required: false, options: [] };

export function formOf(d: FieldDefinition): DefinitionForm {
  return {
    name: d.name,
    label: d.label,
    field_type: d.field_type,
    placeholder: d.placeholder ?? '',
    is_required: d.is_required,
    options: d.options.map((o) => (o.color ? { label: o.label, color: o.color } : { label: o.label })),
  };
}

/** The body of create and change: options only for choice types, each with its derived value and active. */
export function definitionBody(form: DefinitionForm, entity: EntityType) {
  return {
    name: form.name,
    label: form.label,
    field_type: form.field_type,
    placeholder: form.placeholder,
    is_required: form.is_required,
    entity_type: entity,
    options: isChoiceType(form.field_type) ? form.options.map((o) => ({ label: o.label, value: optionValue(o.label), color: o.color, is_active: true })) : [],
  };
}

/** Multi-select: the comma-separated list with `value` added (at the end) or removed. */
export function toggleListValue(list: string, value: string, on: boolean): string {
  const items = list === '' ? [] : list.split(',');
  const rest = items.filter((v) => v !== value);
  return (on ? [...rest, value] : rest).join(',');
}

export const listHas = (list: string | undefined, value: string) => (list ?? '').split(',').includes(value);
