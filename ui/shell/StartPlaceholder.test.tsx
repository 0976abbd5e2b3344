import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { StartPlaceholder } from './StartPlaceholder';

describe('StartPlaceholder', () => {
  it('names the product', () => {
    render(<StartPlaceholder />);
    expect(screen.getByRole('heading', { name: 'Tavrix' })).toBeTruthy();
  });
});
