import { useCallback, useEffect, useState, type FormEvent, type KeyboardEvent } from 'react';
import { useParams } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import X from 'lucide-react/icons/x';
import { Badge } from '../kit/Badge';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { Input } from '../kit/Input';
import { Switch } from '../kit/Switch';
import { askConfirm } from '../shell/confirm';
import { showToast } from '../shell/notifications/centre';
import {
  DEFAULT_OPTION_COLOR,
  definitionBody,
  EMPTY_DEFINITION_FORM,
  formOf,
  isChoiceType,
  OFFERED_TYPES,
  type DefinitionForm,
  type EntityType,
  type FieldDefinition,
} from './customField';
import { customFields } from './customFieldsService';
import { CustomFieldsSection, useActiveCustomFields } from './CustomFieldInputs';

const MAX_DOTS = 5;

/** The settings screen of one entity type's custom fields. */
export function CustomFieldManager({ entity }: { entity: EntityType }) {
  const nick = useParams().organization_nickname ?? '';
  const [result, setResult] = useState<{ key: string; items: FieldDefinition[] } | null>(null);
  const [reloads, setReloads] = useState(0);
  const [dialog, setDialog] = useState<{ open: boolean; editing: FieldDefinition | null }>({ open: false, editing: null });
  const reload = useCallback(() => setReloads((n) => n + 1), []);

  const key = `${nick}\u0000${entity}\u0000${reloads}`;
  const loading = result?.key !== key;
  const items = result?.items ?? [];

  useEffect(() => {
    const controller = new AbortController();
    customFields
      .list(nick, entity, { signal: controller.signal })
      .then((answer) => {
        if (!controller.signal.aborted) setResult({ key, items: answer.success ? answer.value : [] });
      })
      .catch(() => {
        if (!controller.signal.aborted) setResult({ key, items: [] });
      });
    return () => controller.abort();
  }, [nick, entity, key]);

  // Switching and deleting reload whatever the server answered.
  const toggle = async (d: FieldDefinition) => {
    try {
      await customFields.toggleActive(nick, d.id);
    } catch {
      /* the reload shows the state the server holds */
    }
    reload();
  };

  const remove = async (d: FieldDefinition) => {
    if (!(await askConfirm('Delete this field?', { confirmText: 'Delete', destructive: true }))) return;
    try {
      await customFields.remove(nick, d.id);
    } catch {
      /* as above */
    }
    reload();
  };

  return (
    <section aria-labelledby="custom-fields-title" className="space-y-4 rounded-lg border border-line p-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 id="custom-fields-title" className="text-lg font-semibold">
            Custom Fields
          </h2>
          <p className="text-sm text-fg-muted">Manage custom fields for {entity}s</p>
        </div>
        <Button variant="primary" onClick={() => setDialog({ open: true, editing: null })}>
          <Plus aria-hidden="true" size={16} />
          Add Field
        </Button>
      </div>
      {loading && result === null ? (
        <p className="text-sm text-fg-muted">Loading...</p>
      ) : items.length === 0 ? (
        <p className="text-sm text-fg-muted">No custom fields yet. Click "Add Field" to create one.</p>
      ) : (
        <ul className="divide-y divide-line" aria-label="Custom fields">
          {items.map((d) => (
            <li key={d.id} className="flex items-center gap-3 py-3">
              <div className="min-w-0 flex-1">
                <p className="flex flex-wrap items-center gap-2">
                  <span className="font-medium">{d.label}</span>
                  <Badge>{d.field_type}</Badge>
                </p>
                <p className="text-xs text-fg-muted">{d.name}</p>
                {isChoiceType(d.field_type) && d.options.length > 0 ? <OptionDots definition={d} /> : null}
              </div>
              <Switch checked={d.entry_status === 1} onCheckedChange={() => void toggle(d)} label={`Active: ${d.label}`} />
              <Button size="icon" variant="ghost" aria-label={`Edit ${d.label}`} onClick={() => setDialog({ open: true, editing: d })}>
                <Pencil aria-hidden="true" size={16} />
              </Button>
              <Button size="icon" variant="ghost" aria-label={`Delete ${d.label}`} onClick={() => void remove(d)}>
                <Trash2 aria-hidden="true" size={16} className="text-danger-fg" />
              </Button>
            </li>
          ))}
        </ul>
      )}
      <FormPreview nick={nick} entity={entity} reloadKey={key} />
      <DefinitionDialog
        key={dialog.open ? (dialog.editing?.id ?? 'new') : 'closed'}
        nick={nick}
        entity={entity}
        open={dialog.open}
        editing={dialog.editing}
        onOpenChange={(open) => setDialog((s) => ({ ...s, open }))}
        onDone={() => {
          setDialog({ open: false, editing: null });
          reload();
        }}
      />
    </section>
  );
}

/** The active fields as the create forms show them, to try them out; nothing is saved. */
function FormPreview({ nick, entity, reloadKey }: { nick: string; entity: EntityType; reloadKey: string }) {
  const { definitions, values, setValue } = useActiveCustomFields(nick, entity, reloadKey);
  if (definitions.length === 0) return null;
  return (
    <div aria-label="Form preview" role="region" className="rounded-md bg-slate-50 p-3 dark:bg-slate-800/50">
      <p className="mb-2 text-xs font-medium uppercase tracking-wide text-fg-muted">Form preview</p>
      <CustomFieldsSection definitions={definitions} values={values} onChange={setValue} variant={entity === 'ticket' ? 'ticketCreate' : 'create'} />
    </div>
  );
}

/** A dot per coloured option among the first five, and "+n" for the rest. */
export function OptionDots({ definition }: { definition: FieldDefinition }) {
  const dots = definition.options.slice(0, MAX_DOTS).filter((o) => o.color);
  const more = definition.options.length - MAX_DOTS;
  return (
    <p className="mt-1 flex items-center gap-1" aria-label="Options">
      {dots.map((o) => (
        <span key={o.value} title={o.label} data-testid="option-dot" className="inline-block h-3 w-3 rounded-full" style={{ backgroundColor: o.color }} />
      ))}
      {more > 0 ? <span className="text-xs text-fg-muted">+{more}</span> : null}
    </p>
  );
}

const selectClass =
  'h-10 w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';

interface DefinitionDialogProps {
  nick: string;
  entity: EntityType;
  open: boolean;
  editing: FieldDefinition | null;
  onOpenChange: (open: boolean) => void;
  onDone: () => void;
}

function DefinitionDialog({ nick, entity, open, editing, onOpenChange, onDone }: DefinitionDialogProps) {
  const [form, setForm] = useState<DefinitionForm>(() => (editing ? formOf(editing) : EMPTY_DEFINITION_FORM));
  const [optionText, setOptionText] = useState('');
  const [optionColor, setOptionColor] = useState(DEFAULT_OPTION_COLOR);
  const [busy, setBusy] = useState(false);
  const set = <K extends keyof DefinitionForm>(k: K, v: DefinitionForm[K]) => setForm((f) => ({ ...f, [k]: v }));

  const addOption = () => {
    const label = optionText.trim();
    if (label) setForm((f) => ({ ...f, options: [...f.options, { label, color: optionColor }] }));
    setOptionText('');
    setOptionColor(DEFAULT_OPTION_COLOR);
  };

  const onOptionKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    addOption();
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    const body = definitionBody(form, entity);
    try {
      if (editing) await customFields.change(nick, editing.id, body);
      else await customFields.create(nick, body);
      // A refused definition still closes: the reloaded list shows what the server kept.
      onDone();
    } catch {
      showToast('Failed to save field.', 'error');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange} title={editing ? 'Edit Field' : 'Add Field'} className="max-w-lg">
      <form className="mt-4 space-y-3" onSubmit={save}>
        <label className="block space-y-1 text-sm font-medium">
          <span>Name</span>
          <Input placeholder="field_name" value={form.name} onChange={(e) => set('name', e.target.value)} />
        </label>
        <label className="block space-y-1 text-sm font-medium">
          <span>Label</span>
          <Input placeholder="Display Label" value={form.label} onChange={(e) => set('label', e.target.value)} />
        </label>
        <label className="block space-y-1 text-sm font-medium">
          <span>Field Type</span>
          <select className={selectClass} value={form.field_type} onChange={(e) => set('field_type', e.target.value)}>
            <option value="" disabled>
              Select type
            </option>
            {OFFERED_TYPES.map((t) => (
              <option key={t.type} value={t.type}>
                {t.caption}
              </option>
            ))}
          </select>
        </label>
        <label className="block space-y-1 text-sm font-medium">
          <span>Placeholder</span>
          <Input placeholder="Optional" value={form.placeholder} onChange={(e) => set('placeholder', e.target.value)} />
        </label>
        <label className="flex items-center gap-2 text-sm font-medium">
          <input type="checkbox" checked={form.is_required} onChange={(e) => set('is_required', e.target.checked)} />
          Required
        </label>
        {isChoiceType(form.field_type) ? (
          <div className="space-y-2">
            <span id="field-options-caption" className="block text-sm font-medium">
              Options
            </span>
            <div className="flex gap-2" role="group" aria-labelledby="field-options-caption">
              <Input
                aria-label="Option label"
                placeholder="Option label"
                value={optionText}
                onChange={(e) => setOptionText(e.target.value)}
                onKeyDown={onOptionKey}
              />
              <input
                type="color"
                aria-label="Pick option color"
                title="Pick option color"
                className="h-10 w-12 shrink-0 cursor-pointer rounded-md border border-line-strong"
                value={optionColor}
                onChange={(e) => setOptionColor(e.target.value)}
              />
              <Button onClick={addOption}>Add</Button>
            </div>
            <ul className="flex flex-wrap gap-2" aria-label="Options">
              {form.options.map((o, i) => (
                <li
                  key={`${o.label}-${i}`}
                  className="inline-flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs"
                  style={{ borderColor: o.color ?? DEFAULT_OPTION_COLOR, backgroundColor: `${o.color ?? DEFAULT_OPTION_COLOR}22` }}
                >
                  {o.label}
                  <button
                    type="button"
                    aria-label={`Remove ${o.label}`}
                    className="rounded-full p-0.5 hover:bg-slate-200 dark:hover:bg-slate-700"
                    onClick={() => setForm((f) => ({ ...f, options: f.options.filter((_, j) => j !== i) }))}
                  >
                    <X aria-hidden="true" size={12} />
                  </button>
                </li>
              ))}
            </ul>
          </div>
        ) : null}
        <div className="flex justify-end gap-2 pt-2">
          <Button onClick={() => onOpenChange(false)}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={busy}>
            {editing ? 'Update' : 'Create'}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
