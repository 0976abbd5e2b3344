import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { useState } from 'react';
import { fakeTenant, NICK, ORG_ID, seedSession, type FakeHandler } from '../tickets/testing/fakeTenant';
import { renderRoutes } from '../tickets/testing/renderRoutes';
import { definitionBody, optionValue, readValues, type FieldDefinition, type FieldValues } from './customField';
import { saveCustomFieldValues } from './customFieldsService';
import { CustomFieldInputs, type RendererVariant } from './CustomFieldInputs';
import { CustomFieldManager } from './CustomFieldManager';
import { showToast } from '../shell/notifications/centre';

vi.mock('../shell/notifications/centre', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../shell/notifications/centre')>()),
  showToast: vi.fn(),
}));

const COLOURS = { label: 'Red', value: 'red', color: '#ff0000', is_active: true };
const CHOICES = [COLOURS, { label: 'Blue', value: 'blue', color: '#0000ff', is_active: true }, { label: 'Old', value: 'old', is_active: false }];

function def(field_type: string, extra: Partial<FieldDefinition> = {}): FieldDefinition {
  return {
    id: 'f1',
    name: 'f',
    label: 'Field',
    field_type,
    placeholder: '',
    is_required: false,
    entity_type: 'ticket',
    options: [],
    entry_status: 1,
    ...extra,
  };
}

/** Renders one definition with `initial` and answers the values it reports. */
function renderField(d: FieldDefinition, initial: FieldValues = {}, variant: RendererVariant = 'create') {
  const changes: FieldValues[] = [];
  function Host() {
    const [values, setValues] = useState<FieldValues>(initial);
    return (
      <CustomFieldInputs
        definitions={[d]}
        values={values}
        variant={variant}
        onChange={(id, v) =>
          setValues((prev) => {
            const next = { ...prev, [id]: v };
            changes.push(next);
            return next;
          })
        }
      />
    );
  }
  render(<Host />);
  return { last: () => changes.at(-1) };
}

type Row = [string, Partial<FieldDefinition>, string | undefined, (user: UserEvent) => Promise<void> | void, string | undefined];

const typeInto = (role: string) => async (user: UserEvent) => {
  const box = screen.getByRole(role, { name: 'Field' });
  await user.clear(box);
  await user.type(box, '42');
};

describe('form renderer', () => {
  // type, definition, value in, what the user does, value out
  const rows: Row[] = [
    ['text', { placeholder: 'Type here' }, 'ab', typeInto('textbox'), '42'],
    ['email', {}, '', typeInto('textbox'), '42'],
    ['phone', {}, '', typeInto('textbox'), '42'],
    ['url', {}, '', typeInto('textbox'), '42'],
    ['multi_line', {}, 'a', typeInto('textbox'), '42'],
    ['number', {}, '7', typeInto('spinbutton'), '42'],
    ['decimal', {}, '', typeInto('spinbutton'), '42'],
    ['date', {}, '2025-01-02', () => void fireEvent.change(screen.getByLabelText('Field'), { target: { value: '2025-03-01' } }), '2025-03-01'],
    ['datetime', {}, '', () => void fireEvent.change(screen.getByLabelText('Field'), { target: { value: '2025-03-01T09:30' } }), '2025-03-01T09:30'],
    ['select', { options: CHOICES }, 'red', (u) => u.selectOptions(screen.getByRole('combobox', { name: 'Field' }), 'Blue'), 'blue'],
    ['radio', { options: CHOICES }, undefined, (u) => u.selectOptions(screen.getByRole('combobox', { name: 'Field' }), 'Red'), 'red'],
    ['multi_select', { options: CHOICES }, 'red', (u) => u.click(screen.getByRole('checkbox', { name: 'Blue' })), 'red,blue'],
    ['checkbox', {}, undefined, (u) => u.click(screen.getByRole('checkbox', { name: 'Field' })), 'true'],
    ['checkbox', {}, 'true', (u) => u.click(screen.getByRole('checkbox', { name: 'Field' })), 'false'],
  ];

  it.each(rows)('%s: shows its input with the value and reports what the user enters', async (type, extra, valueIn, act, valueOut) => {
    const user = userEvent.setup();
    const { last } = renderField(def(type, extra), valueIn === undefined ? {} : { f1: valueIn });
    const group = type === 'multi_select' ? screen.getByRole('group', { name: 'Field' }) : null;
    const shown = group ? null : (screen.getByLabelText('Field', { selector: 'input,select,textarea' }) as HTMLInputElement);
    const expectedTag: Record<string, [string, string]> = {
      text: ['INPUT', 'text'],
      email: ['INPUT', 'text'],
      phone: ['INPUT', 'text'],
      url: ['INPUT', 'text'],
      number: ['INPUT', 'number'],
      decimal: ['INPUT', 'number'],
      date: ['INPUT', 'date'],
      datetime: ['INPUT', 'datetime-local'],
      checkbox: ['INPUT', 'checkbox'],
      multi_line: ['TEXTAREA', 'textarea'],
      select: ['SELECT', 'select-one'],
      radio: ['SELECT', 'select-one'],
    };
    if (group) {
      expect(
        within(group)
          .getAllByRole('checkbox')
          .map((b) => (b as HTMLInputElement).checked),
      ).toEqual([true, false]);
    } else {
      expect([shown!.tagName, shown!.type]).toEqual(expectedTag[type]);
      if (type === 'checkbox') expect(shown!.checked).toBe(valueIn === 'true');
      else expect(shown!.value).toBe(valueIn ?? '');
    }
    await act(user);
    expect(last()?.f1).toBe(valueOut);
  });

  it('offers only active options in the create forms, and all but inactive ones in the ticket create form', () => {
    const withUnset = [...CHOICES, { label: 'Legacy', value: 'legacy' }];
    renderField(def('select', { options: withUnset, placeholder: 'Pick one' }));
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Pick one', 'Red', 'Blue']);
    document.body.innerHTML = '';
    renderField(def('select', { options: withUnset }), {}, 'ticketCreate');
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Select option', 'Red', 'Blue', 'Legacy']);
  });

  it('stores multi-select values in ticking order', async () => {
    const user = userEvent.setup();
    const { last } = renderField(def('multi_select', { options: CHOICES }));
    await user.click(screen.getByRole('checkbox', { name: 'Blue' }));
    await user.click(screen.getByRole('checkbox', { name: 'Red' }));
    expect(last()?.f1).toBe('blue,red');
    await user.click(screen.getByRole('checkbox', { name: 'Blue' }));
    expect(last()?.f1).toBe('red');
  });

  it('shows the caption with a required mark and the tooltip, and no input for an unknown type', () => {
    render(
      <CustomFieldInputs
        definitions={[def('rating', { id: 'r', label: 'Stars', is_required: true, tooltip: 'One to five' })]}
        values={{}}
        onChange={() => {}}
      />,
    );
    expect(screen.getByText('Stars')).toBeTruthy();
    expect(screen.getByText('*')).toBeTruthy();
    expect(screen.getByText('One to five')).toBeTruthy();
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('ticket editor: lower-cased types, field_label caption, "Select…" and a text box for other types', () => {
    render(
      <CustomFieldInputs
        variant="ticketEditor"
        definitions={[
          def('SELECT', { id: 'a', label: 'A', field_label: 'Area', options: CHOICES }),
          def('', { id: 'b', label: 'Blank type' }),
          def('rating', { id: 'c', label: 'Stars' }),
          def('email', { id: 'd', label: 'Mail' }),
        ]}
        values={{}}
        onChange={() => {}}
      />,
    );
    expect(screen.getByRole('combobox', { name: 'Area' })).toBeTruthy();
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Select…', 'Red', 'Blue']);
    expect(screen.getByRole('textbox', { name: 'Blank type' })).toBeTruthy();
    expect(screen.getByRole('textbox', { name: 'Stars' })).toBeTruthy();
    expect((screen.getByRole('textbox', { name: 'Mail' }) as HTMLInputElement).type).toBe('email');
  });

  it("row editor: each type's input inside its caption, every option, True and False for a checkbox, no marks or hints", async () => {
    const user = userEvent.setup();
    const changes: [string, string][] = [];
    const defs = [
      def('select', { id: 's', label: 'S', field_label: 'Area', options: CHOICES, is_required: true, tooltip: 'Pick one' }),
      def('checkbox', { id: 'c', label: 'Urgent' }),
      def('textarea', { id: 't', label: 'Notes' }),
      def('phone', { id: 'p', label: 'Phone' }),
      def('decimal', { id: 'd', label: 'Amount' }),
      def('multi_select', { id: 'm', label: 'Tags', options: CHOICES }),
      def('datetime', { id: 'w', label: 'When' }),
    ];
    render(<CustomFieldInputs variant="ticketRowEditor" definitions={defs} values={{ s: 'gone', c: 'false' }} onChange={(id, v) => changes.push([id, v])} />);
    const area = screen.getByRole('combobox', { name: 'Area' }) as HTMLSelectElement;
    expect([...area.options].map((o) => o.textContent)).toEqual(['— None —', 'Red', 'Blue', 'Old']);
    expect(area.value).toBe('');
    const urgent = screen.getByRole('combobox', { name: 'Urgent' }) as HTMLSelectElement;
    expect([...urgent.options].map((o) => [o.value, o.textContent])).toEqual([
      ['', '— None —'],
      ['true', 'True'],
      ['false', 'False'],
    ]);
    expect(urgent.value).toBe('false');
    const shown = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
    expect(['Notes', 'Phone', 'Amount', 'Tags', 'When'].map((n) => [n, shown(n).tagName, shown(n).type, shown(n).placeholder])).toEqual([
      ['Notes', 'TEXTAREA', 'textarea', 'Enter Notes'],
      ['Phone', 'INPUT', 'tel', 'Enter Phone'],
      ['Amount', 'INPUT', 'text', 'Enter Amount'],
      ['Tags', 'INPUT', 'text', 'Enter Tags'],
      ['When', 'INPUT', 'datetime-local', 'Enter When'],
    ]);
    expect(screen.queryByText('*')).toBeNull();
    expect(screen.queryByText('Pick one')).toBeNull();
    await user.selectOptions(area, 'Old');
    await user.type(shown('Tags'), 'x');
    expect(changes).toEqual([
      ['s', 'old'],
      ['m', 'x'],
    ]);
  });
});

describe('saving values after a create', () => {
  it.each([
    ['only blank values: no request, saved', { a: '  ', b: '' }, null, { saved: true, error: '' }, 0],
    ['an OK answer', { a: 'x', b: ' ' }, { ok: true, status: 200, body: {} }, { saved: true, error: '' }, 1],
    [
      'a refusal with a message',
      { a: 'x' },
      { ok: false, status: 400, body: { message: 'a must be a number' } },
      { saved: false, error: 'Ticket created, but the custom fields were not saved: a must be a number' },
      1,
    ],
    [
      'a refusal without one',
      { a: 'x' },
      { ok: false, status: 502, body: {} },
      { saved: false, error: 'Ticket created, but the custom fields were not saved: 502' },
      1,
    ],
  ])('%s', async (_, values, answer, result, calls) => {
    const write = vi.fn(async () => answer!);
    expect(await saveCustomFieldValues(write, values, 'Ticket')).toEqual(result);
    expect(write).toHaveBeenCalledTimes(calls);
    if (calls) expect(write).toHaveBeenCalledWith([{ field_definition_id: 'a', value: 'x' }]);
  });

  it('reports a thrown request with its text', async () => {
    const r = await saveCustomFieldValues(async () => Promise.reject(new Error('Network down')), { a: 'x' }, 'Contact');
    expect(r).toEqual({ saved: false, error: 'Contact created, but the custom fields were not saved: Network down' });
  });

  it('leaves an untouched checkbox out and writes a ticked-then-unticked one as "false"', async () => {
    const user = userEvent.setup();
    const { last } = renderField(def('checkbox'));
    const write = vi.fn(async () => ({ ok: true, status: 200, body: {} }));
    await saveCustomFieldValues(write, {}, 'Contact');
    expect(write).not.toHaveBeenCalled();
    await user.click(screen.getByRole('checkbox', { name: 'Field' }));
    await user.click(screen.getByRole('checkbox', { name: 'Field' }));
    await saveCustomFieldValues(write, last()!, 'Contact');
    expect(write).toHaveBeenCalledWith([{ field_definition_id: 'f1', value: 'false' }]);
  });

  it('reads values under any of the id names, from data or data.items', () => {
    expect(
      readValues({
        data: [
          { field_definition_id: 'a', value: '1' },
          { field_id: 'b', value: 2 },
        ],
      }),
    ).toEqual({ a: '1', b: '2' });
    expect(readValues({ data: { items: [{ definition_id: 'c', value: 'x' }] } })).toEqual({ c: 'x' });
  });
});

describe('definitions', () => {
  it('derives the option value from the label', () => {
    expect(optionValue('  High   Priority ')).toBe('high_priority');
  });

  it('saves no options for a type without choices', () => {
    const body = definitionBody(
      { name: 'n', label: 'N', field_type: 'text', placeholder: '', is_required: false, options: [{ label: 'A', color: '#111111' }] },
      'ticket',
    );
    expect(body.options).toEqual([]);
  });
});

describe('custom-field manager', () => {
  beforeEach(() => seedSession());
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.mocked(showToast).mockClear();
  });

  const seven = Array.from({ length: 7 }, (_, i) => ({ label: `O${i}`, value: `o${i}`, color: i === 1 ? '' : '#123456', is_active: true }));
  const PRIORITY = {
    id: 'd1',
    name: 'priority',
    label: 'Priority',
    field_type: 'select',
    placeholder: '',
    is_required: false,
    entity_type: 'ticket',
    options: seven,
    entry_status: 1,
  };

  function renderManager(handler: FakeHandler) {
    const tenant = fakeTenant(handler);
    renderRoutes(
      [{ path: '/:organization_nickname/settings/ticket/custom-fields', Component: () => <CustomFieldManager entity="ticket" /> }],
      `/${NICK}/settings/ticket/custom-fields`,
    );
    return tenant;
  }

  it('lists definitions with their dots and "+2" for seven options, and reloads after switching', async () => {
    const user = userEvent.setup();
    const tenant = renderManager((req) => {
      if (req.path === '/api/custom-fields') return { body: { success: true, data: [PRIORITY] } };
      if (req.path === '/api/custom-fields/d1/toggle-active') return { status: 500, body: {} };
      return undefined;
    });
    expect(await screen.findByText('Priority')).toBeTruthy();
    expect(screen.getByText('Manage custom fields for tickets')).toBeTruthy();
    expect(screen.getByText('select')).toBeTruthy();
    const dots = screen.getAllByTestId('option-dot');
    expect(dots.map((d) => d.getAttribute('title'))).toEqual(['O0', 'O2', 'O3', 'O4']);
    expect(screen.getByText('+2')).toBeTruthy();
    const lists = () => tenant.calls().filter((r) => r.path === '/api/custom-fields').length;
    const before = lists();
    await user.click(screen.getByRole('switch', { name: 'Active: Priority' }));
    await waitFor(() => expect(lists()).toBe(before + 1));
    expect(
      tenant
        .calls()
        .find((r) => r.path === '/api/custom-fields')
        ?.url.searchParams.get('organization_id'),
    ).toBe(ORG_ID);
  });

  it('creates a select field from typed options and sends them with derived values', async () => {
    const user = userEvent.setup();
    const tenant = renderManager((req) => {
      if (req.path === '/api/custom-fields' && req.method === 'GET') return { body: { success: true, data: [] } };
      if (req.path === '/api/custom-fields' && req.method === 'POST') return { status: 400, body: { success: false, message: 'no' } };
      return undefined;
    });
    expect(await screen.findByText('No custom fields yet. Click "Add Field" to create one.')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Add Field' }));
    const dialog = await screen.findByRole('dialog', { name: 'Add Field' });
    await user.type(within(dialog).getByPlaceholderText('field_name'), 'level');
    await user.type(within(dialog).getByPlaceholderText('Display Label'), 'Level');
    await user.selectOptions(within(dialog).getByRole('combobox', { name: 'Field Type' }), 'Select');
    await user.type(within(dialog).getByRole('textbox', { name: 'Option label' }), '  High   Priority  {Enter}');
    await user.type(within(dialog).getByRole('textbox', { name: 'Option label' }), '   {Enter}');
    await user.click(within(dialog).getByRole('button', { name: 'Add' }));
    expect(
      within(dialog)
        .getAllByRole('button', { name: /^Remove / })
        .map((b) => b.getAttribute('aria-label')),
    ).toEqual(['Remove High   Priority']);
    await user.click(within(dialog).getByRole('button', { name: 'Create' }));
    // A refused definition still closes the dialog.
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const post = tenant.calls().find((r) => r.method === 'POST')!;
    expect(post.body).toEqual({
      name: 'level',
      label: 'Level',
      field_type: 'select',
      placeholder: '',
      is_required: false,
      entity_type: 'ticket',
      options: [{ label: 'High   Priority', value: 'high_priority', color: '#6b7280', is_active: true }],
    });
  });

  it('keeps the dialog open with a toast when the request cannot be made', async () => {
    const user = userEvent.setup();
    renderManager((req) => {
      if (req.path === '/api/custom-fields' && req.method === 'GET') return { body: { success: true, data: [PRIORITY] } };
      if (req.method === 'PUT') throw new TypeError('Failed to fetch');
      return undefined;
    });
    await user.click(await screen.findByRole('button', { name: 'Edit Priority' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Field' });
    expect(within(dialog).getAllByRole('button', { name: /^Remove / })).toHaveLength(7);
    await user.click(within(dialog).getByRole('button', { name: 'Update' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Failed to save field.', 'error'));
    expect(screen.getByRole('dialog', { name: 'Edit Field' })).toBeTruthy();
  });
});
