import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { describe, expect, it } from 'vitest';
import { chosenLanguage } from './appInfo';
import { LanguagePage } from './LanguagePage';

function renderPage() {
  const router = createMemoryRouter([{ path: ':organization_nickname/profile/language', element: <LanguagePage /> }], {
    initialEntries: ['/acme/profile/language'],
  });
  return render(<RouterProvider router={router} />);
}

describe('language page', () => {
  it.each([
    [null, 'en'],
    ['fr', 'en'],
    ['en', 'en'],
  ])('a stored choice of %s counts as %s', (stored, code) => {
    if (stored) localStorage.setItem('app_language', stored);
    expect(chosenLanguage().code).toBe(code);
  });

  it('marks the chosen language and stores a choice under app_language, not the catalogue key', async () => {
    const user = userEvent.setup();
    localStorage.setItem('app_language', 'fr');
    renderPage();
    const english = screen.getByRole('radio', { name: 'English' });
    expect(english.getAttribute('aria-checked')).toBe('true');
    await user.click(english);
    expect(localStorage.getItem('app_language')).toBe('en');
    expect(localStorage.getItem('language')).toBeNull();
  });
});
