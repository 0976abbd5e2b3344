import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, NICK, seedSession, type FakeReply } from '../../tickets/testing/fakeTenant';
import { renderRoutes } from '../../tickets/testing/renderRoutes';
import { showToast } from '../../shell/notifications/centre';
import type { TenantAnswer } from '../../session';
import { Component as KnowledgeBasePage } from './KnowledgeBasePage';
import {
  emptyState,
  entryBody,
  formOfEntry,
  listQuery,
  NEEDS_PRODUCT,
  newEntryForm,
  readEntryPage,
  savedToast,
  saveFailureText,
  saveSucceeded,
  type Filters,
} from './knowledge';

vi.mock('../../shell/notifications/centre', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../shell/notifications/centre')>()),
  showToast: vi.fn(),
}));

const PRODUCTS = [
  { value: 'general', label: 'All products', general: true },
  { value: 'billing', label: 'Billing portal', general: false },
];
const filters = (o: Partial<Filters> = {}): Filters => ({ page: 1, q: '', visibility: '', product: '', ...o });
const answer = (status: number, body: Record<string, unknown>): TenantAnswer => ({
  ok: status < 300,
  status,
  body,
  success: status < 300 && body.success !== false,
});

describe('knowledge base entries', () => {
  it('sends the tags split at commas, trimmed, without empty ones', () => {
    expect(entryBody({ ...newEntryForm(), question: ' Q ', answer: ' A ', tags: 'billing, , login,' })).toEqual({
      question: 'Q',
      answer: 'A',
      link: '',
      tags: ['billing', 'login'],
      visibility: 'internal',
    });
  });

  it.each([
    ['"PUBLIC "', 'PUBLIC ', 'public', 'public'],
    ['none', undefined, 'internal', undefined],
    ['"draft"', 'draft', 'internal', undefined],
  ])('edits a stored visibility of %s showing %s and sending %s', (_, stored, shown, sent) => {
    const form = formOfEntry({ id: 'e1', question: 'q', answer: 'a', tags: 'one,two', visibility: stored, product: 'billing' });
    expect(form.visibility).toBe(shown);
    expect(form.tags).toBe('one,two');
    expect(entryBody(form).visibility).toBe(sent);
    // Choosing in the dialog always sends it.
    expect(entryBody({ ...form, visibility: 'internal', sendVisibility: true }).visibility).toBe('internal');
  });

  it.each([
    [false, 'public', 'Entry created and published to customer-facing search'],
    [true, 'internal', 'Entry updated as internal only'],
    [true, undefined, 'Entry updated'],
  ] as const)('toasts a save (editing %s, visibility %s) as "%s"', (editing, sent, text) => expect(savedToast(editing, sent)).toBe(text));

  it.each([
    [filters({ product: NEEDS_PRODUCT, q: 'x' }), { page: 1, limit: 10, q: 'x', needs_product: true }],
    [filters({ product: 'billing', visibility: 'public', page: 3 }), { page: 3, limit: 10, visibility: 'public', product: 'billing' }],
    [filters({ q: '   ' }), { page: 1, limit: 10 }],
  ])('asks the list with %o', (f, query) => expect(listQuery(f)).toEqual(query));

  it.each([
    [filters(), 'No Knowledge Base Entries Yet', 'Add questions and answers to help your team and customers find information faster.'],
    [filters({ product: NEEDS_PRODUCT, visibility: 'public' }), 'No Matching Entries', 'Every article has a product.'],
    [filters({ product: 'billing' }), 'No Matching Entries', 'No Billing portal articles match.'],
    [
      filters({ visibility: 'public' }),
      'No Matching Entries',
      'No article has been published to customer-facing search yet. Open an internal article and set its visibility to Public.',
    ],
    [filters({ visibility: 'internal' }), 'No Matching Entries', 'No internal-only articles. Newly created articles start here until they are published.'],
    [filters({ q: 'x' }), 'No Matching Entries', 'Add questions and answers to help your team and customers find information faster.'],
  ])('says an empty list with %o as "%s"', (f, title, text) => expect(emptyState(f, PRODUCTS)).toEqual({ title, text }));

  it.each([
    ['data.items with total_pages', { data: { items: [{ id: 'a' }], pagination: { total: 31, total_pages: 4 } } }, 1, 31, 4],
    ['data as the list, the body total', { data: [{ id: 'a' }, { id: 'b' }], total: 25 }, 2, 25, 3],
    ['data.data', { data: { data: [{ id: 'a' }, { nope: 1 }] } }, 1, 1, 1],
  ])('reads a page from %s', (_, body, rows, total, pages) => {
    const p = readEntryPage(body);
    expect([p.items.length, p.total, p.pages]).toEqual([rows, total, pages]);
  });

  it.each([
    ['an OK answer without success', answer(200, {}), true, ''],
    ['success false', answer(200, { success: false, message: 'Nope' }), false, 'Nope'],
    ['errors text', answer(422, { errors: 'Question too long', message: 'Invalid' }), false, 'Question too long'],
    ['nothing to say', answer(500, { errors: ['x'], message: ' ' }), false, 'Failed to save'],
  ])('judges a save with %s', (_, a, ok, text) => {
    expect(saveSucceeded(a)).toBe(ok);
    if (!ok) expect(saveFailureText(a)).toBe(text);
  });
});

const entry = (id: string, question: string, o: Record<string, unknown> = {}) => ({
  id,
  question,
  answer: `Answer to ${question}`,
  link: '',
  tags: ['account'],
  visibility: 'internal',
  product: 'billing',
  needs_product: false,
  suggested_product: '',
  ...o,
});
const render = () => renderRoutes([{ path: '/:organization_nickname/knowledge-base', Component: KnowledgeBasePage }], `/${NICK}/knowledge-base`);

beforeEach(() => {
  seedSession();
  vi.mocked(showToast).mockClear();
});
afterEach(() => vi.unstubAllGlobals());

// Screens typed into with the keyboard take a while on a busy machine.
const SCREEN_TEST_MS = 20_000;

describe('Knowledge Base screen', { timeout: SCREEN_TEST_MS }, () => {
  it('keeps the newer list when a slow answer for an older filter arrives late', async () => {
    let releaseFirst: (r: FakeReply) => void = () => {};
    let lists = 0;
    fakeTenant((req) => {
      if (req.path === '/api/knowledge-base/products') return { body: { success: true, data: PRODUCTS } };
      if (req.path !== '/api/knowledge-base') return undefined;
      lists += 1;
      if (lists === 1) return new Promise<FakeReply>((resolve) => (releaseFirst = resolve));
      return { body: { success: true, data: { items: [entry('b', 'Public one', { visibility: 'public' })], pagination: { total: 1 } } } };
    });
    render();
    await userEvent.selectOptions(await screen.findByRole('combobox', { name: 'Visibility' }), 'Public');
    expect(await screen.findAllByText('Public one')).toBeTruthy();
    releaseFirst({ body: { success: true, data: { items: [entry('a', 'Stale one')], pagination: { total: 1 } } } });
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.queryAllByText('Stale one')).toHaveLength(0);
    expect(screen.getAllByText('Public one').length).toBeGreaterThan(0);
  });

  it('sends "Needs product" as needs_product, and creates a public entry with its product', async () => {
    const tenant = fakeTenant((req) => {
      if (req.path === '/api/knowledge-base/products') return { body: { success: true, data: [...PRODUCTS, { value: 3 }] } };
      if (req.path === '/api/knowledge-base') return { body: { success: true, data: { items: [], pagination: { total: 0 } } } };
      if (req.path === '/api/knowledge-base/create') return { status: 201, body: { success: true, data: {} } };
      return undefined;
    });
    render();
    const product = await screen.findByRole('combobox', { name: 'Product' });
    expect(
      within(product)
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['All products', 'All products', 'Billing portal', 'Needs product']);
    await userEvent.selectOptions(product, 'Needs product');
    expect(await screen.findByText('Every article has a product.')).toBeTruthy();
    const last = tenant
      .calls()
      .filter((r) => r.path === '/api/knowledge-base')
      .at(-1)!;
    expect(last.url.searchParams.get('needs_product')).toBe('true');
    expect(last.url.searchParams.has('product')).toBe(false);

    await userEvent.click(screen.getAllByRole('button', { name: 'Create Entry' })[0]);
    const dialog = await screen.findByRole('dialog', { name: 'Create Knowledge Base Entry' });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    expect(showToast).toHaveBeenCalledWith('Question is required', 'warning');
    await userEvent.type(within(dialog).getByRole('textbox', { name: 'Question' }), 'How do I pay?');
    await userEvent.type(within(dialog).getByRole('textbox', { name: 'Answer' }), 'By card.');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    expect(showToast).toHaveBeenCalledWith('Choose the product this article is about', 'warning');
    await userEvent.selectOptions(within(dialog).getByRole('combobox', { name: 'Product' }), 'billing');
    expect(within(dialog).getByText('WhatsApp answers customers who chose this product from it, and only them.')).toBeTruthy();
    await userEvent.selectOptions(within(dialog).getByRole('combobox', { name: 'Visibility' }), 'Public');
    await userEvent.type(within(dialog).getByRole('textbox', { name: 'Tags' }), 'billing, , card,');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(tenant.calls().find((r) => r.path === '/api/knowledge-base/create')?.body).toEqual({
      question: 'How do I pay?',
      answer: 'By card.',
      link: '',
      tags: ['billing', 'card'],
      visibility: 'public',
      product: 'billing',
    });
    expect(showToast).toHaveBeenCalledWith('Entry created and published to customer-facing search', 'success');
  });

  it('edits an entry read from the server, shows its product suggestion, and deletes after asking', async () => {
    const stored = entry('e1', 'Where is my invoice?', { product: '', needs_product: true, suggested_product: 'billing', visibility: 'PUBLIC ' });
    const tenant = fakeTenant((req) => {
      if (req.path === '/api/knowledge-base/products') return { body: { success: true, data: PRODUCTS } };
      if (req.path === '/api/knowledge-base') return { body: { success: true, data: { items: [stored], pagination: { total: 1 } } } };
      if (req.path === '/api/knowledge-base/e1' && req.method === 'GET') return { body: { success: true, data: stored } };
      if (req.path === '/api/knowledge-base/e1' && req.method === 'DELETE')
        return { status: 403, body: { success: false, message: 'Your role does not allow delete on knowledge_base' } };
      return undefined;
    });
    render();
    const table = await screen.findByRole('table', { name: 'Knowledge base entries' });
    expect(within(table).getByText('Needs product')).toBeTruthy();
    expect(within(table).getByText('Public')).toBeTruthy();
    await userEvent.click(within(table).getByRole('button', { name: 'Edit "Where is my invoice?"' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Knowledge Base Entry' });
    expect(within(dialog).getByText('This article has no product yet. Its tags suggest Billing portal — check and choose before saving.')).toBeTruthy();
    expect((within(dialog).getByRole('combobox', { name: 'Visibility' }) as HTMLSelectElement).value).toBe('public');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await userEvent.click(within(table).getByRole('button', { name: 'Delete "Where is my invoice?"' }));
    await userEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Your role does not allow delete on knowledge_base', 'error'));
    expect(tenant.calls().filter((r) => r.method === 'DELETE')).toHaveLength(1);
  });
});
