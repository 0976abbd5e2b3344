import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { confirmState } from '../../shell/confirm';
import { fakeTenant, NICK, seedSession } from '../testing/fakeTenant';
import { ChatComponent } from './ChatComponent';
import type { ChatMessage } from './types';

class FakeSocket {
  static readonly OPEN = 1;
  static all: FakeSocket[] = [];
  readyState = 0;
  sent: unknown[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: string }) => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: ((e: { code: number }) => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.all.push(this);
  }
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
  push(m: ChatMessage) {
    this.onmessage?.({ data: JSON.stringify(m) });
  }
  send(text: string) {
    this.sent.push(JSON.parse(text));
  }
  close() {
    this.readyState = 3;
  }
}

const msg = (id: string, content: string, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id, content, sender_id: 'other', sender_name: 'Ann', type: 1, created_at: '2024-05-01T10:00:00Z', ...extra,
});

let history: ChatMessage[];
let tenant: ReturnType<typeof fakeTenant>;

beforeEach(() => {
  FakeSocket.all = [];
  vi.stubGlobal('WebSocket', FakeSocket);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  seedSession();
  history = [msg('m2', 'second'), msg('m1', 'first')];
  tenant = fakeTenant((req) => {
    if (req.path === '/api/chat/t1/messages') return { body: { success: true, data: { items: history, pagination: { total: history.length } } } };
    if (req.path.endsWith('/participants'))
      return { body: { success: true, data: [{ user_id: 'u2', user_name: 'Bob Stone', user_email: 'bob@x.test' }, { user_id: 'u3', user_name: 'Bea Lin' }] } };
    return undefined;
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  confirmState.setState({ open: false, resolve: null });
});

async function mount() {
  render(<ChatComponent ticketId="t1" nick={NICK} token="tok" currentUserId="u1" />);
  await waitFor(() => expect(FakeSocket.all).toHaveLength(1));
  const socket = FakeSocket.all[0];
  act(() => socket.open());
  await screen.findByText('second');
  const box = screen.getByRole('textbox', { name: 'Type a message...' });
  return { socket, box };
}

function type(box: HTMLElement, text: string) {
  box.textContent = text;
  const node = box.firstChild!;
  const r = document.createRange();
  r.setStart(node, text.length);
  r.collapse(true);
  document.getSelection()!.removeAllRanges();
  document.getSelection()!.addRange(r);
  fireEvent.input(box);
}

describe('ChatComponent', () => {
  it('shows the history in order, appends socket frames once, and sends a reply and a note as frames', async () => {
    const { socket, box } = await mount();
    expect(socket.url).toBe('ws://127.0.0.1:4801/api/chat/t1/ws?token=tok');
    const texts = () => screen.getAllByRole('article').map((a) => a.querySelector('p')?.textContent);
    expect(texts()).toEqual(['first', 'second']);
    act(() => socket.push(msg('m2', 'second')));
    act(() => socket.push(msg('m3', 'third')));
    act(() => socket.push(msg('m3', 'third')));
    expect(texts()).toEqual(['first', 'second', 'third']);

    type(box, 'hello');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(socket.sent).toEqual([{ content: 'hello', type: 1 }]);
    expect(box.textContent).toBe('');
    fireEvent.click(screen.getByRole('button', { name: 'Note' }));
    type(screen.getByRole('textbox', { name: 'Add an internal note...' }), 'for agents');
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await waitFor(() => expect(socket.sent).toHaveLength(2));
    expect(socket.sent[1]).toEqual({ content: 'for agents', type: 1, view_type: 1 });
  });

  it('sends 16384 bytes as a message, asks to send one more as a text file, and refuses such a note', async () => {
    const { socket, box } = await mount();
    type(box, 'é'.repeat(8192));
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(socket.sent).toHaveLength(1);

    type(box, `${'é'.repeat(8192)}a`);
    fireEvent.keyDown(box, { key: 'Enter' });
    await waitFor(() => expect(confirmState.getState().open).toBe(true));
    expect(confirmState.getState()).toMatchObject({
      title: 'Message is too long', confirmText: 'Send as text file', cancelText: 'Cancel',
      message: 'This message is too large to send as a normal message. Would you like to send it as a text file instead?',
    });
    await act(async () => confirmState.getState().resolve?.(false));
    expect(socket.sent).toHaveLength(1);

    fireEvent.click(screen.getByRole('button', { name: 'Note' }));
    const note = screen.getByRole('textbox', { name: 'Add an internal note...' });
    type(note, `${'é'.repeat(8192)}a`);
    fireEvent.keyDown(note, { key: 'Enter' });
    expect((await screen.findByRole('alert')).textContent).toContain('This note is too long. Shorten it, or split it into more than one note.');
    expect(socket.sent).toHaveLength(1);
    expect(tenant.calls().some((r) => r.path.includes('upload'))).toBe(false);
  });

  it('sends only the quote line for a quoted reply with no typed text', async () => {
    const { socket } = await mount();
    fireEvent.click(screen.getAllByRole('button', { name: 'Reply' })[0]);
    expect(screen.getByText('Replying to Ann')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await waitFor(() => expect(socket.sent).toEqual([{ content: '> Ann: first', type: 1 }]));
  });

  it('inserts the highlighted mention on Enter instead of sending', async () => {
    const { socket, box } = await mount();
    await waitFor(() => expect(tenant.calls().some((r) => r.path.endsWith('/participants'))).toBe(true));
    type(box, 'hi @b');
    const list = await screen.findByRole('listbox', { name: 'Mention a participant' });
    expect(list.querySelectorAll('[role=option]')).toHaveLength(2);
    fireEvent.keyDown(box, { key: 'ArrowDown' });
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(socket.sent).toEqual([]);
    expect(box.querySelector('[data-mention]')?.textContent).toBe('@Bea Lin');
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(socket.sent).toEqual([{ content: 'hi @Bea Lin ', type: 1 }]);
  });

  it('accepts a file of 500 MB and refuses one byte more before any request', async () => {
    await mount();
    const before = tenant.requests.length;
    const input = screen.getByLabelText('File to attach') as HTMLInputElement;
    const sized = (size: number) => {
      const f = new File(['x'], 'big.png', { type: 'image/png' });
      Object.defineProperty(f, 'size', { value: size });
      return f;
    };
    fireEvent.change(input, { target: { files: [sized(524_288_000)] } });
    expect(screen.getByText('500.0 MB')).toBeTruthy();
    fireEvent.change(input, { target: { files: [sized(524_288_001)] } });
    expect((screen.getByRole('alert')).textContent).toContain('"big.png" is too large (500.0 MB). Maximum allowed size is 500 MB.');
    expect(screen.queryByText('big.png')).toBeNull();
    expect(tenant.requests.length).toBe(before);
  });

  it('loads older messages when the reader scrolls to the top, not while the view scrolls itself to the end', async () => {
    const page = (n: number) => Array.from({ length: 50 }, (_, i) => msg(`p${n}-${i}`, `page ${n} message ${i}`));
    tenant = fakeTenant((req) => {
      if (req.path === '/api/chat/t1/messages') {
        const n = Number(req.url.searchParams.get('page'));
        return { body: { success: true, data: { items: page(n), pagination: { total: 120 } } } };
      }
      return req.path.endsWith('/participants') ? { body: { success: true, data: [] } } : undefined;
    });
    const { container } = render(<ChatComponent ticketId="t1" nick={NICK} token="tok" currentUserId="u1" />);
    // The message list, laid out as a browser would: 3000 px of messages in a 500 px view.
    const list = container.querySelector<HTMLElement>('section > .overflow-y-auto')!;
    Object.defineProperty(list, 'scrollHeight', { configurable: true, value: 3000 });
    Object.defineProperty(list, 'clientHeight', { configurable: true, value: 500 });
    Object.defineProperty(list, 'scrollTop', { configurable: true, writable: true, value: 0 });
    list.scrollTo = vi.fn() as typeof list.scrollTo;
    const scrollTo = (top: number) => {
      list.scrollTop = top;
      fireEvent.scroll(list);
    };
    const pages = () => tenant.calls().filter((r) => r.path === '/api/chat/t1/messages').map((r) => r.url.searchParams.get('page'));
    await screen.findByText('page 1 message 0');
    expect(list.scrollTo).toHaveBeenCalledWith({ top: 3000, behavior: 'smooth' });

    // The smooth scroll to the end sets out from the top.
    for (const top of [0, 20, 60, 400, 1500, 2500]) scrollTo(top);
    await act(async () => {});
    expect(pages()).toEqual(['1']);

    scrollTo(1200);
    scrollTo(40);
    await screen.findByText('page 2 message 0');
    expect(pages()).toEqual(['1', '2']);
  });

  it('after a reconnect shows the messages posted while it was away, once each', async () => {
    const { socket } = await mount();
    const texts = () => screen.getAllByRole('article').map((a) => a.querySelector('p')?.textContent);
    act(() => {
      socket.readyState = 3;
      socket.onclose?.({ code: 1006 });
    });
    history = [msg('m4', 'fourth'), msg('m3', 'third'), ...history];
    await waitFor(() => expect(FakeSocket.all).toHaveLength(2), { timeout: 3000 });
    act(() => FakeSocket.all[1].open());
    await screen.findByText('fourth');
    act(() => FakeSocket.all[1].push(msg('m4', 'fourth')));
    expect(texts()).toEqual(['first', 'second', 'third', 'fourth']);
  });

  it('refuses to send while the socket is not open', async () => {
    const { socket, box } = await mount();
    act(() => {
      socket.readyState = 3;
      socket.onclose?.({ code: 1006 });
    });
    expect((screen.getByRole('status')).textContent).toContain("Reconnecting to chat… new messages can't be sent until this reconnects.");
    expect(screen.getByRole('button', { name: 'Send' }).getAttribute('title')).toBe('Reconnecting to chat…');
    type(box, 'lost?');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect((screen.getByRole('alert')).textContent).toContain('Reconnecting to chat — your message was not sent. Try again in a moment.');
    expect(box.textContent).toBe('lost?');
  });
});
