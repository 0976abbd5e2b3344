import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { config } from '../../config';
import { ContactUsPage } from './ContactUsPage';
import { fill } from '../../account/testSupport';

// Whole screens driven through the user's events; slow when the machine is busy.
const SCREEN_TEST_MS = 20_000;

function renderPage() {
  const router = createMemoryRouter([{ path: ':organization_nickname/contact-us', element: <ContactUsPage /> }], { initialEntries: ['/acme/contact-us'] });
  return render(<RouterProvider router={router} />);
}

describe('contact us', { timeout: SCREEN_TEST_MS }, () => {
  it('keeps Send disabled for a short message, then prepares the mail in a new window without the host', async () => {
    const user = userEvent.setup();
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    renderPage();
    await fill(user, screen.getByLabelText('Full Name'), 'Ada Park');
    await fill(user, screen.getByLabelText('Email Address'), 'ada@example.test');
    await fill(user, screen.getByLabelText('Subject'), 'Billing');
    await fill(user, screen.getByLabelText('Message'), 'x'.repeat(19));
    await user.tab();
    expect(screen.getByText('Message must be at least 20 characters (19/20).')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Send Message' })).toHaveProperty('disabled', true);
    expect(screen.queryByText('Full name is required.')).toBeNull();

    await fill(user, screen.getByLabelText('Message'), 'y');
    await user.click(screen.getByRole('button', { name: 'Send Message' }));
    const [url, target, features] = open.mock.calls[0];
    expect(target).toBe('_blank');
    expect(features).toBe('noopener,noreferrer');
    const mail = new URL(String(url));
    expect(mail.protocol + mail.pathname).toBe(`mailto:${config.supportEmail}`);
    expect(mail.searchParams.get('subject')).toBe('Billing');
    expect(mail.searchParams.get('body')).toBe(`Name: Ada Park\nEmail: ada@example.test\nOrganization: -\n\n${'x'.repeat(19)}y`);
    expect(screen.getByText(/Your message was prepared in your mail app/)).toBeTruthy();

    await user.click(screen.getByRole('button', { name: 'Send another' }));
    expect(screen.getByLabelText('Full Name')).toHaveProperty('value', '');
    expect(screen.queryByText('Message is required.')).toBeNull();
  });
});
