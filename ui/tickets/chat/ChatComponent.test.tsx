import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { confirmState } from '../../shell/confirm';
import { fakeTenant, NICK, seedSession } from '../testing/fakeTenant';
import { ChatComponent } from './ChatComponent';
import { draftKey } from './drafts';
import { outboxKey } from './outbox';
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
  id,
  content,
  sender_id: 'other',
  sender_name: 'Ann',
  type: 1,
  created_at: '2024-05-01T10:00:00Z',
  ...extra,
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
    if (req.path === '/api/saved-replies')
      return {
        body: {
          success: true,
          data: {
            items: [
              { id: 's1', title: 'Thanks', body: 'Hi {{requester.first_name}},\nthanks for {{ticket.number}}. {{agent.name}}' },
              { id: 's2', title: 'Refund', body: 'Refund sent' },
            ],
          },
        },
      };
    if (req.path.endsWith('/participants'))
      return {
        body: {
          success: true,
          data: [
            { user_id: 'u2', user_name: 'Bob Stone', user_email: 'bob@x.test' },
            { user_id: 'u3', user_name: 'Bea Lin' },
          ],
        },
      };
    return undefined;
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  confirmState.setState({ open: false, resolve: null });
});

async function mount(shown = 'second') {
  render(<ChatComponent ticketId="t1" nick={NICK} token="tok" currentUserId="u1" />);
  await waitFor(() => expect(FakeSocket.all).toHaveLength(1));
  const socket = FakeSocket.all[0];
  act(() => socket.open());
  await screen.findByText(shown);
  const box = screen.getByRole('textbox');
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
    expect(socket.sent).toEqual([{ content: 'hello', type: 1, client_id: expect.any(String) }]);
    expect(box.textContent).toBe('');
    fireEvent.click(screen.getByRole('button', { name: 'Note' }));
    type(screen.getByRole('textbox', { name: 'Add an internal note...' }), 'for agents');
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await waitFor(() => expect(socket.sent).toHaveLength(2));
    expect(socket.sent[1]).toEqual({ content: 'for agents', type: 1, view_type: 1, client_id: expect.any(String) });
  });

  it('keeps its socket and what it shows when the bearer it was given is renewed', async () => {
    const { rerender } = render(<ChatComponent ticketId="t1" nick={NICK} token="tok" currentUserId="u1" />);
    await waitFor(() => expect(FakeSocket.all).toHaveLength(1));
    act(() => FakeSocket.all[0].open());
    await screen.findByText('second');
    rerender(<ChatComponent ticketId="t1" nick={NICK} token="renewed" currentUserId="u1" />);
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(FakeSocket.all).toHaveLength(1);
    expect(FakeSocket.all[0].readyState).toBe(1);
    expect(screen.getByText('second')).toBeTruthy();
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
      title: 'Message is too long',
      confirmText: 'Send as text file',
      cancelText: 'Cancel',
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
    await waitFor(() => expect(socket.sent).toEqual([{ content: '> Ann: first', type: 1, client_id: expect.any(String) }]));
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
    expect(socket.sent).toEqual([{ content: 'hi @Bea Lin ', type: 1, client_id: expect.any(String) }]);
  });

  it('offers saved replies after "/" and from the button, inserted filled for the ticket', async () => {
    const replyContext = { requesterFirstName: 'Ann', ticketNumber: 'TKT-7', agentName: 'Bob Stone' };
    render(<ChatComponent ticketId="t1" nick={NICK} token="tok" currentUserId="u1" replyContext={replyContext} />);
    await waitFor(() => expect(FakeSocket.all).toHaveLength(1));
    const socket = FakeSocket.all[0];
    act(() => socket.open());
    await screen.findByText('second');
    const box = screen.getByRole('textbox');
    expect(tenant.calls().some((r) => r.path === '/api/saved-replies')).toBe(false);
    type(box, 'Hello /tha');
    const list = await screen.findByRole('listbox', { name: 'Saved replies' });
    expect(
      within(list)
        .getAllByRole('option')
        .map((o) => o.querySelector('span')?.textContent),
    ).toEqual(['Thanks']);
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(socket.sent).toEqual([]);
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(socket.sent).toEqual([{ content: 'Hello Hi Ann,\nthanks for TKT-7. Bob Stone', type: 1, client_id: expect.any(String) }]);

    // The button's panel searches, and Escape leaves it for the box.
    fireEvent.click(screen.getByRole('button', { name: 'Saved replies' }));
    const search = screen.getByRole('searchbox', { name: 'Search saved replies' });
    fireEvent.change(search, { target: { value: 'refund' } });
    fireEvent.keyDown(search, { key: 'Escape' });
    expect(screen.queryByRole('searchbox')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Saved replies' }));
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search saved replies' }), { target: { value: 'refund' } });
    fireEvent.keyDown(screen.getByRole('searchbox'), { key: 'Enter' });
    expect(box.textContent).toBe('Refund sent');
    expect(tenant.calls().filter((r) => r.path === '/api/saved-replies')).toHaveLength(1);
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
    expect(screen.getByRole('alert').textContent).toContain('"big.png" is too large (500.0 MB). Maximum allowed size is 500 MB.');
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
    const pages = () =>
      tenant
        .calls()
        .filter((r) => r.path === '/api/chat/t1/messages')
        .map((r) => r.url.searchParams.get('page'));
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

  it('keeps a bounded number of rows however far back the reader scrolls, and brings the newer ones back from memory', async () => {
    const text = (n: number, i: number) => (n === 1 && i === 0 ? '> Ann: page 5 message 49\n\npage 1 message 0' : `page ${n} message ${i}`);
    const page = (n: number) => (n <= 5 ? Array.from({ length: 50 }, (_, i) => msg(`p${n}-${i}`, text(n, i))) : []);
    tenant = fakeTenant((req) => {
      if (req.path === '/api/chat/t1/messages')
        return { body: { success: true, data: { items: page(Number(req.url.searchParams.get('page'))), pagination: { total: 250 } } } };
      return req.path.endsWith('/participants') ? { body: { success: true, data: [] } } : undefined;
    });
    localStorage.setItem(
      outboxKey(NICK, 't1'),
      JSON.stringify([{ client_id: 'c-wait', content: 'still on its way', created_at: '2024-05-01T12:00:00Z', state: 'failed' }]),
    );
    const { container } = render(<ChatComponent ticketId="t1" nick={NICK} token="tok" currentUserId="u1" />);
    const list = container.querySelector<HTMLElement>('section > .overflow-y-auto')!;
    Object.defineProperty(list, 'scrollHeight', { configurable: true, value: 3000 });
    Object.defineProperty(list, 'clientHeight', { configurable: true, value: 500 });
    Object.defineProperty(list, 'scrollTop', { configurable: true, writable: true, value: 0 });
    list.scrollTo = vi.fn() as typeof list.scrollTo;
    const scrollTo = (top: number) => {
      list.scrollTop = top;
      fireEvent.scroll(list);
    };
    const rows = () => list.querySelectorAll('[id^="chat-message-"]').length;
    const pages = () => tenant.calls().filter((r) => r.path === '/api/chat/t1/messages').length;
    await screen.findByText('page 1 message 0');
    // The view has gone to the end by itself before the reader scrolls.
    await waitFor(() => expect(list.scrollTo).toHaveBeenCalledWith({ top: 3000, behavior: 'auto' }));
    scrollTo(2500);
    for (let n = 2; n <= 5; n += 1) {
      scrollTo(1200);
      scrollTo(40);
      await screen.findByText(`page ${n} message 49`);
      expect(rows()).toBeLessThanOrEqual(150);
      // Done loading: the reader can ask for the next.
      if (n < 5) await screen.findByRole('button', { name: 'Load older messages' });
    }
    expect(pages()).toBe(5);
    expect(screen.queryByText('page 1 message 0')).toBeNull();
    expect(screen.queryByText('still on its way')).toBeNull();
    // On the way down the newer pages come back from memory, the outbox after the newest.
    for (let i = 0; i < 4 && !screen.queryByText('page 1 message 0'); i += 1) {
      scrollTo(2500);
      await act(async () => {});
      expect(rows()).toBeLessThanOrEqual(150);
    }
    expect(screen.getByText('page 1 message 0')).toBeTruthy();
    expect(screen.getByText('still on its way')).toBeTruthy();
    expect(pages()).toBe(5);
    // A quote of a message out of the window brings it back, highlighted.
    expect(screen.queryByText('page 5 message 49')).toBeNull();
    fireEvent.click(screen.getByText('Ann: page 5 message 49'));
    expect((await screen.findByText('page 5 message 49')).closest('[id^="chat-message-"]')?.id).toBe('chat-message-p5-49');
    expect(rows()).toBeLessThanOrEqual(150);
    expect(pages()).toBe(5);
    // Five pages of rows rendered in turn: room for a loaded machine.
  }, 60_000);

  it('draws the composer controls as icons, not as emoji characters', async () => {
    await mount();
    for (const name of ['Emoji', 'Attach File', 'Record voice message']) {
      const b = screen.getByRole('button', { name });
      expect(b.querySelector('svg')).not.toBeNull();
      expect(b.textContent?.trim()).toBe('');
    }
  });

  it('offers "Reply" and "Message info" on a system message', async () => {
    history = [msg('s1', 'Status changed from Open to Closed', { type: 5 })];
    await mount('Closed');
    const reply = screen.getAllByRole('button', { name: 'Reply' }).filter((b) => !b.hasAttribute('aria-pressed'));
    expect(reply).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Message info' }));
    expect(await screen.findByRole('dialog', { name: 'Message Info' })).toBeTruthy();
  });

  it('keeps the draft per organization and ticket, restores it on the next opening and drops it once sent', async () => {
    const first = render(<ChatComponent ticketId="t1" nick={NICK} token="tok" currentUserId="u1" />);
    await screen.findByText('second');
    fireEvent.click(screen.getAllByRole('button', { name: 'Reply' }).find((b) => !b.hasAttribute('aria-pressed'))!);
    fireEvent.click(screen.getByRole('button', { name: 'Note' }));
    type(screen.getByRole('textbox', { name: 'Add an internal note...' }), 'half a thought');
    expect(JSON.parse(localStorage.getItem(draftKey(NICK, 't1'))!)).toMatchObject({ text: 'half a thought', mode: 'note', quote: { senderName: 'Ann' } });
    expect(localStorage.getItem(draftKey(NICK, 't2'))).toBeNull();
    first.unmount();
    FakeSocket.all = [];

    const { socket } = await mount();
    const box = screen.getByRole('textbox', { name: 'Add an internal note...' });
    expect(box.textContent).toBe('half a thought');
    expect(screen.getByText('Replying to Ann')).toBeTruthy();
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(socket.sent).toEqual([{ content: '> Ann: first\n\nhalf a thought', type: 1, view_type: 1, client_id: expect.any(String) }]);
    expect(localStorage.getItem(draftKey(NICK, 't1'))).toBeNull();
  });

  it('offers only Delete for an attachment whose file was not kept across a restart', async () => {
    localStorage.setItem(
      outboxKey(NICK, 't1'),
      JSON.stringify([
        {
          client_id: 'c-file',
          content: '',
          created_at: '2024-05-01T11:00:00Z',
          state: 'pending',
          file: { name: 'scan.pdf', size: 2048, type: 'application/pdf' },
        },
      ]),
    );
    render(<ChatComponent ticketId="t1" nick={NICK} token="tok" currentUserId="u1" />);
    const row = await screen.findByRole('article', { name: 'Message not sent' });
    expect(row.textContent).toContain('scan.pdf');
    expect(row.textContent).toContain('Not sent: The file is no longer here; attach it again');
    expect(within(row).queryByRole('button', { name: 'Retry' })).toBeNull();
    fireEvent.click(within(row).getByRole('button', { name: 'Delete' }));
    expect(screen.queryByRole('article', { name: 'Message not sent' })).toBeNull();
  });

  it('shows a stored failed message with Retry and Delete; Delete drops it for good', async () => {
    localStorage.setItem(
      outboxKey(NICK, 't1'),
      JSON.stringify([{ client_id: 'c-old', content: 'from yesterday', created_at: '2024-05-01T11:00:00Z', state: 'failed' }]),
    );
    render(<ChatComponent ticketId="t1" nick={NICK} token="tok" currentUserId="u1" />);
    const row = await screen.findByRole('article', { name: 'Message not sent' });
    expect(row.textContent).toContain('from yesterday');
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(screen.queryByRole('article', { name: 'Message not sent' })).toBeNull();
    expect(localStorage.getItem(outboxKey(NICK, 't1'))).toBeNull();
  });

  it('shows an attachment in the list as it uploads, under its client id, until the stored message replaces it', async () => {
    let progress: (f: number) => void = () => {};
    let finish: () => void = () => {};
    const putFile = vi.fn(
      (_url: string, _file: Blob, _type: string, onProgress: (f: number) => void) =>
        new Promise<{ status: number; body: string }>((resolve) => {
          progress = onProgress;
          finish = () => resolve({ status: 200, body: '' });
        }),
    );
    tenant = fakeTenant((req) => {
      if (req.path === '/api/chat/t1/upload-grant')
        return {
          body: { success: true, data: { grants: [{ upload_url: 'http://127.0.0.1:4801/storage/k?signature=s', key: 'k', mime_type: 'text/plain' }] } },
        };
      if (req.path === '/api/chat/t1/upload-complete') {
        const b = req.body as { content: string; client_id: string };
        return {
          status: 201,
          body: {
            success: true,
            data: msg('m7', b.content, {
              sender_id: 'u1',
              client_id: b.client_id,
              attachments: [{ file_name: 'log.txt', file_type: 1, file_url: 'http://127.0.0.1:4801/storage/k' }],
            }),
          },
        };
      }
      if (req.path === '/api/chat/t1/messages') return { body: { success: true, data: { items: history, pagination: { total: history.length } } } };
      return undefined;
    });
    render(<ChatComponent ticketId="t1" nick={NICK} token="tok" currentUserId="u1" putFile={putFile} />);
    await waitFor(() => expect(FakeSocket.all).toHaveLength(1));
    act(() => FakeSocket.all[0].open());
    await screen.findByText('second');
    fireEvent.change(screen.getByLabelText('File to attach'), { target: { files: [new File(['lines'], 'log.txt', { type: 'text/plain' })] } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    const row = await screen.findByRole('article', { name: 'Message sending' });
    expect(row.textContent).toContain('log.txt');
    await waitFor(() => expect(putFile).toHaveBeenCalled());
    act(() => progress(0.5));
    expect(row.textContent).toContain('Uploading… 50%');
    expect(screen.getByRole('progressbar', { name: 'Upload of log.txt' })).toBeTruthy();
    act(() => finish());
    await waitFor(() => expect(screen.queryByRole('article', { name: 'Message sending' })).toBeNull());
    expect(screen.getByText('log.txt')).toBeTruthy();
    const complete = tenant.calls().find((r) => r.path === '/api/chat/t1/upload-complete')!;
    expect(complete.body).toMatchObject({ client_id: expect.any(String), files: [{ key: 'k', file_name: 'log.txt' }] });
    expect(localStorage.getItem(outboxKey(NICK, 't1'))).toBeNull();
  });

  it('keeps a message sent while the socket is down as pending and sends it when the socket is back', async () => {
    const { socket, box } = await mount();
    act(() => {
      socket.readyState = 3;
      socket.onclose?.({ code: 1006 });
    });
    expect(screen.getByRole('status').textContent).toContain('Reconnecting to chat…');
    expect(screen.getByRole('button', { name: 'Send' }).getAttribute('title')).toBe('Reconnecting to chat…');
    type(box, 'kept');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(screen.getByRole('article', { name: 'Message sending' }).textContent).toContain('kept');
    expect(box.textContent).toBe('');
    await waitFor(() => expect(FakeSocket.all).toHaveLength(2), { timeout: 3000 });
    act(() => FakeSocket.all[1].open());
    const frame = FakeSocket.all[1].sent[0] as { client_id: string };
    expect(frame).toEqual({ content: 'kept', type: 1, client_id: expect.any(String) });
    act(() => FakeSocket.all[1].push(msg('m9', 'kept', { sender_id: 'u1', client_id: frame.client_id })));
    expect(screen.queryByRole('article', { name: 'Message sending' })).toBeNull();
    expect(screen.getAllByText('kept')).toHaveLength(1);
    // The reconnect also fetched what was missed while the socket was down.
    await waitFor(() => expect(tenant.calls().filter((r) => r.path === '/api/chat/t1/messages')).toHaveLength(2));
    await waitFor(() => expect(tenant.calls().filter((r) => r.path.endsWith('/participants')).length).toBeGreaterThanOrEqual(2));
  });
});
