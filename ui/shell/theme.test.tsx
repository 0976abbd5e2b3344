import { describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/react';
import { THEME_KEY, useTheme, useThemeHandling } from './theme';

function Probe() {
  useThemeHandling();
  return null;
}

function systemDark(dark: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: dark && query.includes('dark'),
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
}

describe('theme', () => {
  it('follows the system by default and remembers an explicit choice', () => {
    systemDark(true);
    useTheme.setState({ mode: 'system' });
    render(<Probe />);
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    act(() => useTheme.getState().setMode('light'));
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    expect(localStorage.getItem(THEME_KEY)).toBe('light');
    act(() => useTheme.getState().setMode('dark'));
    expect(document.documentElement.classList.contains('dark')).toBe(true);
  });
});
