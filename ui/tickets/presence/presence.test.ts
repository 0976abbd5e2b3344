import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TicketHubMessage } from '../hub/hub';
import { PresenceModel, REPLYING_EVERY_MS, VIEWING_EVERY_MS, presenceText, presenceTyping, registerPresence } from './presence';

function fakes(up = true) {
  const sent: Record<string, unknown>[] = [];
  let message: ((m: TicketHubMessage) => void) | null = null;
  let link: ((c: boolean) => void) | null = null;
  const deps = {
    send: (f: Record<string, unknown>) => (up ? (sent.push(f), true) : false),
    onMessage: (l: (m: TicketHubMessage) => void) => ((message = l), () => (message = null)),
    connected: { get: () => up, subscribe: (l: (c: boolean) => void) => ((link = l), () => (link = null)) },
    now: () => Date.now(),
  };
  const frame = (data: Record<string, unknown>) => message?.({ type: 'TICKET_PRESENCE', data, is_own_message: false });
  return { deps, sent, frame, setUp: (v: boolean) => ((up = v), link?.(v)), listening: () => message !== null };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('presence', () => {
  it('tells viewing at once and every few seconds, replying at most every few seconds, left on stop', () => {
    const f = fakes();
    const m = new PresenceModel('t1', f.deps);
    const off = registerPresence(m);
    m.start();
    vi.advanceTimersByTime(VIEWING_EVERY_MS);
    for (let i = 0; i < 10; i++) {
      presenceTyping('t1');
      vi.advanceTimersByTime(200);
    }
    vi.advanceTimersByTime(REPLYING_EVERY_MS);
    presenceTyping('t1');
    presenceTyping('other ticket');
    off();
    presenceTyping('t1');
    m.stop();
    expect(f.sent.map((x) => x.state)).toEqual(['viewing', 'viewing', 'replying', 'viewing', 'replying', 'left']);
    expect(f.sent.every((x) => x.ticket_id === 't1' && Object.keys(x).sort().join() === 'state,ticket_id,type')).toBe(true);
    expect(f.listening()).toBe(false);
  });

  it('keeps the others of this ticket, sorted, and forgets them when they leave or the hub goes down', () => {
    const f = fakes();
    const m = new PresenceModel('t1', f.deps);
    m.start();
    f.frame({ ticket_id: 't1', user_id: 'u2', name: 'Zoe', state: 'viewing' });
    f.frame({ ticket_id: 't1', user_id: 'u3', name: 'Ann', state: 'viewing' });
    f.frame({ ticket_id: 't2', user_id: 'u4', name: 'Elsewhere', state: 'viewing' });
    f.frame({ ticket_id: 't1', user_id: 'u2', name: 'Zoe', state: 'replying' });
    expect(m.get().map(presenceText)).toEqual(['Ann is viewing', 'Zoe is replying']);
    f.frame({ ticket_id: 't1', user_id: 'u3', name: 'Ann', state: 'left' });
    expect(m.get().map(presenceText)).toEqual(['Zoe is replying']);
    f.setUp(false);
    expect(m.get()).toEqual([]);
    f.setUp(true);
    expect(f.sent.at(-1)).toMatchObject({ state: 'viewing' });
    m.stop();
  });
});
