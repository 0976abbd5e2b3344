import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { start } from './helpers';

let s: DevServer;
beforeAll(async () => {
  s = await start();
});
afterAll(() => s.close());

describe('maker site sign-in page', () => {
  it.each([
    ['http://127.0.0.1:4173/login', 302],
    ['http://localhost:5173/login?x=1', 302],
    ['https://evil.test/login', 400],
    ['io.omberly.tavrix://localhost/login', 400],
    ['javascript:alert(1)', 400],
    ['', 400],
  ])('next=%s answers %i', async (next, status) => {
    const res = await fetch(`${s.authUrl}/site/signin.html?next=${encodeURIComponent(next)}`, { redirect: 'manual' });
    expect(res.status).toBe(status);
    if (status === 302) expect(res.headers.get('location')).toBe(new URL(next).toString());
  });
});

describe('maker site pages', () => {
  it.each(['privacy.html', 'terms.html', 'data-deletion.html'])('serves %s', async (page) => {
    const res = await fetch(`${s.authUrl}/site/${page}`);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toMatch(/text\/html/);
  });
});
