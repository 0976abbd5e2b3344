import AxeBuilder from '@axe-core/playwright';
import { expect, test, type Page } from '@playwright/test';
import { resetDemo, seed, signIn, type Session } from './support/session';

/*
 * Every screen, in light and dark, wide and narrow, checked by axe against the WCAG 2.1 A and AA
 * rules. A new screen joins by adding a row; `open` puts a dialog or menu of the screen on view
 * before the check.
 */

interface Ids {
  ticket: string;
  status: string;
  role: string;
  contact: string;
}

interface Screen {
  name: string;
  /** Where the screen lives; workspace paths are relative to "/{nick}/". */
  path: string | ((ids: Ids) => string);
  /** Screens outside the workspace are checked signed out. */
  signedOut?: boolean;
  /** Brings a dialog, menu or state of the screen on view. */
  open?: (page: Page) => Promise<void>;
}

const dialog = (name: string | RegExp) => async (page: Page) => {
  await page.getByRole('main').getByRole('button', { name, exact: true }).first().click();
  await expect(page.getByRole('dialog')).toBeVisible();
};

const screens: Screen[] = [
  { name: 'start', path: '/', signedOut: true },
  // The web build's "/login" hands over to the authentication server at once; a failed return is ours.
  { name: 'sign-in failed', path: '/auth/callback?code=anything&state=never-issued', signedOut: true },
  { name: 'sign-up', path: '/signup', signedOut: true },
  { name: 'one-time code', path: '/otp?email=someone%40example.com&type=signup&user_id=1', signedOut: true },
  { name: 'forgot password', path: '/forgot-password', signedOut: true },
  { name: 'reset password', path: '/reset-password?email=someone%40example.com', signedOut: true },
  { name: 'contact page', path: '/contact', signedOut: true },
  { name: 'not found', path: '/no/such/page', signedOut: true },
  { name: 'create organization', path: '/organization/create' },
  { name: 'dashboard', path: 'dashboard' },
  { name: 'ticket list', path: 'tickets?filter=AllTickets' },
  {
    name: 'ticket list with a ticket open',
    path: 'tickets?filter=AllTickets',
    open: async (page) => {
      await page.getByRole('region', { name: 'Ticket list' }).getByRole('button').filter({ hasText: /^NW-/ }).first().click();
      await expect(page.getByRole('tab', { selected: true })).toBeVisible();
    },
  },
  {
    name: 'advanced filters',
    path: 'tickets?filter=AllTickets',
    open: async (page) => {
      await page.getByRole('button', { name: 'More options' }).first().click();
      await page.getByRole('menuitem', { name: 'Advanced' }).click();
      await expect(page.getByRole('dialog')).toBeVisible();
    },
  },
  { name: 'ticket detail', path: (ids) => `tickets/${ids.ticket}` },
  { name: 'conversation', path: (ids) => `tickets/${ids.ticket}/chat` },
  { name: 'new ticket', path: 'tickets/create' },
  {
    name: 'search palette',
    path: 'dashboard',
    open: async (page) => {
      await page.keyboard.press('Control+k');
      await expect(page.getByRole('dialog')).toBeVisible();
    },
  },
  {
    name: 'ticket list with a focused row and commands in the palette',
    path: 'tickets?filter=AllTickets',
    open: async (page) => {
      await page.keyboard.press('j');
      await page.keyboard.press('Control+k');
      await page.getByRole('combobox', { name: 'Search' }).fill('ticket');
      await expect(page.getByRole('option', { name: /Close ticket/ })).toBeVisible();
    },
  },
  {
    name: 'keyboard shortcuts',
    path: 'tickets?filter=AllTickets',
    open: async (page) => {
      await page.keyboard.press('?');
      await expect(page.getByRole('dialog', { name: 'Keyboard shortcuts' })).toBeVisible();
    },
  },
  {
    name: 'notifications',
    path: 'dashboard',
    open: async (page) => {
      await page
        .getByRole('banner')
        .getByRole('button', { name: /^Notifications/ })
        .first()
        .click();
      await expect(page.getByRole('dialog', { name: 'Notifications' })).toBeVisible();
    },
  },
  { name: 'ticket statuses', path: 'ticket-status' },
  { name: 'create status', path: 'ticket-status', open: dialog('Create Status') },
  { name: 'new status', path: 'ticket-status/new' },
  { name: 'edit status', path: (ids) => `ticket-status/${ids.status}` },
  { name: 'SLA policies', path: 'sla-policies' },
  { name: 'create SLA policy', path: 'sla-policies', open: dialog('Create') },
  { name: 'roles', path: 'roles' },
  { name: 'new role', path: 'roles/new' },
  { name: 'edit role', path: (ids) => `roles/${ids.role}` },
  { name: 'agents', path: 'agents' },
  { name: 'invite agent', path: 'agents', open: dialog('Invite Agent') },
  { name: 'contacts', path: 'contacts' },
  { name: 'new contact', path: 'contacts/new' },
  { name: 'contact', path: (ids) => `contacts/view?id=${ids.contact}` },
  { name: 'edit contact', path: (ids) => `contacts/${ids.contact}` },
  { name: 'profile', path: 'profile' },
  { name: 'edit profile', path: 'profile/edit-profile' },
  { name: 'change avatar', path: 'profile/change-avatar' },
  { name: 'change password', path: 'profile/change-password' },
  { name: 'delete account', path: 'profile/delete-account' },
  { name: 'language', path: 'profile/language' },
  { name: 'notification settings', path: 'profile/notifications' },
  { name: 'account', path: 'account' },
  { name: 'help and support', path: 'help-support' },
  { name: 'contact us', path: 'contact-us' },
  { name: 'ticket settings', path: 'settings/ticket/general' },
  { name: 'saved replies', path: 'settings/ticket/saved-replies' },
  { name: 'new saved reply', path: 'settings/ticket/saved-replies', open: dialog('New Saved Reply') },
  {
    name: 'saved replies in the composer',
    path: (ids) => `tickets/${ids.ticket}`,
    open: async (page) => {
      await page.getByRole('button', { name: 'Saved replies', exact: true }).click();
      await expect(page.getByRole('searchbox', { name: 'Search saved replies' })).toBeVisible();
    },
  },
  { name: 'ticket custom fields', path: 'settings/ticket/custom-fields' },
  { name: 'add field', path: 'settings/ticket/custom-fields', open: dialog('Add Field') },
  { name: 'contact custom fields', path: 'settings/contact/custom-fields' },
  { name: 'organization custom fields', path: 'settings/organization/custom-fields' },
  { name: 'attributes', path: 'settings/attribute' },
  { name: 'messaging channel', path: 'settings/whatsapp' },
  { name: 'insights', path: 'insights' },
  { name: 'ticket report', path: 'reports/ticket' },
  { name: 'agent report', path: 'reports/agents' },
  { name: 'participants report', path: 'reports/participants' },
  { name: 'customer organizations', path: 'organizations' },
  { name: 'new customer organization', path: 'organizations/new' },
  { name: 'organization profile', path: 'settings/organization/profile' },
  { name: 'storage', path: 'storage' },
  { name: 'API integration', path: 'settings/api-integration' },
  { name: 'knowledge base', path: 'knowledge-base' },
  {
    name: 'ticket workspace with a ticket open',
    path: 'tickets-v2',
    open: async (page) => {
      await page.keyboard.press('j');
      await page.keyboard.press('Enter');
      await expect(page.getByRole('tab', { name: 'Conversation', selected: true })).toBeVisible();
    },
  },
];

const schemes = ['light', 'dark'] as const;
const widths = [1440, 800] as const;

let session: Session;
let signedInAt = 0;
let ids: Ids;

/**
 * The walk's session, signed in again once it is ten minutes old: access tokens last fifteen, and
 * a walk on a loaded machine takes longer than that.
 */
async function current(): Promise<Session> {
  if (Date.now() - signedInAt > 10 * 60_000) {
    session = await signIn('demo');
    signedInAt = Date.now();
  }
  return session;
}

// Run side by side (E2E_GROUP=screens), the walk has fresh servers of its own and its workers start
// and end while others still look: only a walk run with the other tests resets the data.
const alone = process.env.E2E_GROUP !== 'screens';

test.beforeAll(async () => {
  if (alone) await resetDemo();
  await current();
  const org = session.organizations.find((o) => o.nick_name === 'northwind')!;
  // The first record of a list, for the screens that show one.
  const first = async (path: string) => {
    const res = await fetch(`${org.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${org.id}&page=1&limit=1`, {
      headers: { Authorization: `Bearer ${session.access}` },
    });
    const { data } = (await res.json()) as { data: { id: string }[] | { items: { id: string }[] } };
    return String((Array.isArray(data) ? data : data.items)[0].id);
  };
  ids = {
    ticket: await first('/api/tickets'),
    status: await first('/api/ticket-status'),
    role: await first(`/api/roles/${org.id}`),
    contact: await first('/api/contacts?types=1'),
  };
});
test.afterAll(async () => {
  if (alone) await resetDemo();
});

for (const screen of screens) {
  test(`${screen.name}: no WCAG 2.1 A/AA violation, light and dark, wide and narrow`, async ({ page }) => {
    const org = session.organizations.find((o) => o.nick_name === 'northwind')!;
    if (!screen.signedOut) await seed(page, await current(), org);
    const path = typeof screen.path === 'function' ? screen.path(ids) : screen.path;
    const found: string[] = [];
    for (const scheme of schemes) {
      // The theme follows the system's preference unless the user chose one.
      await page.emulateMedia({ colorScheme: scheme, reducedMotion: 'reduce' });
      await page.setViewportSize({ width: widths[0], height: 900 });
      await page.goto(path.startsWith('/') ? path : `/${org.nick_name}/${path}`);
      await expect(page.locator('#root')).not.toBeEmpty();
      await expect(page.locator('html')).toHaveClass(scheme === 'dark' ? /\bdark\b/ : /^(?!.*\bdark\b)/);
      // Sockets and polls may keep the network busy; a quiet moment is enough.
      await page.waitForLoadState('networkidle', { timeout: 3000 }).catch(() => undefined);
      await expect(page.locator('[aria-busy="true"]')).toHaveCount(0);
      if (screen.open) await screen.open(page);
      for (const width of widths) {
        await page.setViewportSize({ width, height: 900 });
        // Let layout and transitions settle so colours are measured at rest.
        await page.waitForTimeout(150);
        const { violations } = await new AxeBuilder({ page }).withTags(['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']).analyze();
        // One line per rule, naming its first element: enough to find the fault, short enough to read.
        for (const v of violations) {
          const [first] = v.nodes;
          found.push(`${scheme} ${width} ${v.id} ×${v.nodes.length}: ${first.target.join(' ')} — ${first.failureSummary?.split('\n')[1]?.trim() ?? ''}`);
        }
      }
    }
    expect(found).toEqual([]);
  });
}

// Each dialog opened from the keyboard and closed with Escape gives focus back to its opener.
// `item` names the menu item that opens the dialog when the opener is a menu.
const dialogs: { name: string; path: string; opener: string | RegExp; item?: string }[] = [
  { name: 'search palette', path: 'dashboard', opener: /^Search…/ },
  { name: 'Advanced Filters', path: 'tickets?filter=AllTickets', opener: 'More options', item: 'Advanced' },
  { name: 'Invite Agent', path: 'agents', opener: 'Invite Agent' },
  { name: 'Add Field', path: 'settings/ticket/custom-fields', opener: 'Add Field' },
  { name: 'New Saved Reply', path: 'settings/ticket/saved-replies', opener: 'New Saved Reply' },
  { name: 'Create Status', path: 'ticket-status', opener: 'Create Status' },
  { name: 'Create SLA policy', path: 'sla-policies', opener: 'Create' },
];

test('every dialog opened from the keyboard gives focus back to its opener when it closes', async ({ page }) => {
  const org = session.organizations.find((o) => o.nick_name === 'northwind')!;
  await seed(page, await current(), org);
  await page.setViewportSize({ width: 1440, height: 900 });
  const landed: Record<string, string> = {};
  for (const d of dialogs) {
    await page.goto(`/${org.nick_name}/${d.path}`);
    const opener = page.getByRole('button', { name: d.opener, exact: true }).first();
    await opener.focus();
    await page.keyboard.press('Enter');
    if (d.item) {
      await page.getByRole('menuitem', { name: d.item }).focus();
      await page.keyboard.press('Enter');
    }
    await expect(page.getByRole('dialog')).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(page.getByRole('dialog')).toHaveCount(0);
    landed[d.name] = await opener.evaluate((e) => (e === document.activeElement ? 'opener' : `${document.activeElement?.tagName}`));
  }
  expect(landed).toEqual(Object.fromEntries(dialogs.map((d) => [d.name, 'opener'])));
});
