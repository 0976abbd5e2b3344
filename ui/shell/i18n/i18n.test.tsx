import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import { initI18n, resolveLanguage, setLanguage, translate, useI18nStore, useTranslate, waitForCatalogue } from './index';

function Label({ k }: { k: string }) {
  const t = useTranslate();
  return <span>{t(k)}</span>;
}

afterEach(() => {
  useI18nStore.setState({ language: 'en' });
});

describe('language resolution', () => {
  it.each([
    ['ar-SA', 'ar'],
    ['AR', 'ar'],
    ['en-GB', 'en'],
    ['fr', 'en'],
    ['', 'en'],
    [null, 'en'],
  ])('%s uses %s', (code, language) => {
    expect(resolveLanguage(code)).toBe(language);
  });

  it('starts with the stored choice, else the browser language', async () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('ar-SA');
    initI18n();
    expect(useI18nStore.getState().language).toBe('ar');
    localStorage.setItem('language', 'en');
    initI18n();
    expect(useI18nStore.getState().language).toBe('en');
  });
});

describe('lookup', () => {
  it('shows Arabic catalogue labels while other texts stay as written', async () => {
    setLanguage('ar-SA');
    await waitForCatalogue();
    render(
      <p>
        <Label k="password" /> · Dashboard
      </p>,
    );
    expect(screen.getByText('كلمة السر')).toBeTruthy();
    expect(screen.getByText(/Dashboard/)).toBeTruthy();
    expect(translate('Please enter without country code.')).toBe('يرجى الإدخال بدون رمز الدولة.');
  });

  it('re-renders when the language changes', async () => {
    setLanguage('en');
    await waitForCatalogue();
    render(<Label k="edit" />);
    expect(screen.getByText('Edit')).toBeTruthy();
    await act(async () => {
      setLanguage('ar');
      await waitForCatalogue();
    });
    expect(screen.getByText('تعديل')).toBeTruthy();
  });

  it('returns an unknown key as itself and warns', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    setLanguage('ar');
    await waitForCatalogue();
    expect(translate('noSuchLabel')).toBe('noSuchLabel');
    expect(warn).toHaveBeenCalled();
  });

  it('falls back to English for a key missing from the Arabic catalogue', async () => {
    setLanguage('ar');
    await waitForCatalogue();
    const { catalogues } = useI18nStore.getState();
    useI18nStore.setState({ catalogues: { ...catalogues, ar: { ...catalogues.ar!, city: undefined as never } } });
    expect(translate('city')).toBe('City');
    useI18nStore.setState({ catalogues });
  });
});
