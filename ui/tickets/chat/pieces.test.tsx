import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { composeText, inlineFormat, mentionQuery, readers, seenAt, textFileName, utf8Size } from './compose';
import { Markup, parseInline } from './markup';
import { chatSocketUrl } from './socket';
import { storeTokens } from '../../session';
import { jwt } from '../../session/testSupport';
import { loadDraft, saveDraft } from './drafts';
import { systemText } from './system';
import { encodeWav, voiceFile } from './wav';

describe('light markup', () => {
  it('parses the inline runs', () => {
    expect(parseInline('***a*** **b** __c__ _d_ *e* ~~f~~ `g` snake_case_name')).toEqual([
      { kind: 'bolditalic', text: 'a' },
      { kind: 'text', text: ' ' },
      { kind: 'bold', text: 'b' },
      { kind: 'text', text: ' ' },
      { kind: 'bold', text: 'c' },
      { kind: 'text', text: ' ' },
      { kind: 'italic', text: 'd' },
      { kind: 'text', text: ' ' },
      { kind: 'italic', text: 'e' },
      { kind: 'text', text: ' ' },
      { kind: 'strike', text: 'f' },
      { kind: 'text', text: ' ' },
      { kind: 'code', text: 'g' },
      { kind: 'text', text: ' snake_case_name' },
    ]);
    expect(parseInline('see www.example.test/a, or https://x.test/b.')).toEqual([
      { kind: 'text', text: 'see ' },
      { kind: 'link', text: 'www.example.test/a', href: 'https://www.example.test/a' },
      { kind: 'text', text: ', or ' },
      { kind: 'link', text: 'https://x.test/b', href: 'https://x.test/b' },
      { kind: 'text', text: '.' },
    ]);
  });

  const hostile = [
    '<img src=x onerror="window.__pwned=1">',
    '<script>window.__pwned=1</script>',
    'javascript:alert(1)',
    '[click](javascript:alert(1))',
    '**<b onclick=alert(1)>x</b>**',
    'jAvAsCrIpT:alert(1) data:text/html,<script>1</script> vbscript:x',
    'http://ok.test/"><svg onload=alert(1)>',
    '```\n<iframe src="javascript:alert(1)"></iframe>\n```',
    '> <a href="javascript:alert(1)">quoted</a>',
    '*** ** * _ __ ~~ ` *unclosed _also `never',
    'https://x.test/&lt;script&gt; www.',
  ];

  it('renders a hostile corpus inert: no foreign elements, links only to http and https', () => {
    const { container } = render(
      <div>
        {hostile.map((h, i) => (
          <Markup key={i} content={h} />
        ))}
      </div>,
    );
    expect(container.querySelectorAll('img, script, iframe, svg, b[onclick], [onerror], [onload], [onclick]')).toHaveLength(0);
    const links = Array.from(container.querySelectorAll('a'));
    expect(links.length).toBeGreaterThan(0);
    for (const a of links) {
      expect(a.href).toMatch(/^https?:\/\//);
      expect(a.rel).toBe('noopener noreferrer');
      expect(a.target).toBe('_blank');
    }
    expect(container.textContent).toContain('<script>window.__pwned=1</script>');
    expect((window as unknown as { __pwned?: number }).__pwned).toBeUndefined();
  });

  it('splits code blocks, quotes and paragraphs', () => {
    const { container } = render(<Markup content={'> Ann: hi\n```\n**not bold**\n```\nplain'} />);
    expect(container.querySelector('blockquote')?.textContent).toBe('Ann: hi');
    expect(container.querySelector('pre')?.textContent).toBe('**not bold**');
    expect(container.querySelector('p')?.textContent).toBe('plain');
  });
});

describe('system messages', () => {
  it.each([
    ['Status changed from Open to Resolved', 'Ann', 'Ann changed status from Open to Resolved', ['Open', 'Resolved']],
    ['Status changed from Open to Resolved', undefined, 'Status changed from Open to Resolved', ['Open', 'Resolved']],
    ['Ticket reassigned from Bo to Cy', 'x', 'Ticket reassigned from Bo to Cy', ['Bo', 'Cy']],
    ['Hello Dana,\nWe got it.\nMore soon.\nBest regards,\nSupport', undefined, 'Hello Dana, We got it. More soon. Best regards, Support', ['Dana', 'Support']],
    ['Something else', undefined, 'Something else', []],
  ])('%j', (content, sender, text, bold) => {
    const { container } = render(<p>{systemText(content, sender)}</p>);
    expect(container.textContent).toBe(text);
    expect(Array.from(container.querySelectorAll('strong')).map((s) => s.textContent)).toEqual(bold);
  });
});

describe('composer rules', () => {
  it('sends only the quote line when nothing was typed', () => {
    expect(composeText('', { senderName: 'Ann', content: `${'x'.repeat(130)}\nsecond` })).toBe(`> Ann: ${'x'.repeat(120)}`);
    expect(composeText('ok', { content: 'hi' })).toBe('> Unknown: hi\n\nok');
  });

  it('counts UTF-8 bytes', () => {
    expect(utf8Size('é'.repeat(8192))).toBe(16384);
    expect(utf8Size('👍')).toBe(4);
  });

  it.each([
    ['a ***x y***', { format: 'bolditalic', text: 'x y', length: 9 }],
    ['**b**', { format: 'bold', text: 'b', length: 5 }],
    ['*b*', { format: 'bold', text: 'b', length: 3 }],
    ['_i_', { format: 'italic', text: 'i', length: 3 }],
    ['~~s~~', { format: 'strike', text: 's', length: 5 }],
    ['`c`', { format: 'code', text: 'c', length: 3 }],
    ['* x*', null],
    ['**', null],
  ])('formats %j on Space', (before, expected) => {
    expect(inlineFormat(before)).toEqual(expected);
  });

  it('finds a mention query only after a start, space or line feed', () => {
    expect(mentionQuery('@an')).toBe('an');
    expect(mentionQuery('hi @')).toBe('');
    expect(mentionQuery('x\n@bo')).toBe('bo');
    expect(mentionQuery('mail@an')).toBeNull();
    expect(mentionQuery('@an x')).toBeNull();
  });

  it('names the text file by UTC time', () => {
    expect(textFileName(new Date(Date.UTC(2024, 0, 2, 3, 4, 5)))).toBe('ticket-message-2024-01-02-03-04-05.txt');
  });

  it('reads receipts from the other participants not before the message', () => {
    const m = { created_at: '2024-01-01T10:00:00Z' };
    const ps = [
      { user_id: 'me', last_read_at: '2024-01-01T12:00:00Z' },
      { user_id: 'a', user_name: 'A', last_read_at: '2024-01-01T11:00:00Z' },
      { user_id: 'b', user_name: 'B', last_read_at: '2024-01-01T10:30:00Z' },
      { user_id: 'c', user_name: 'C', last_read_at: '2024-01-01T09:00:00Z' },
    ];
    expect(seenAt(m, ps, 'me')).toBe('2024-01-01T11:00:00.000Z');
    const r = readers(m, ps, 'me');
    expect(r.read.map((p) => p.user_id)).toEqual(['b', 'a']);
    expect(r.unread.map((p) => p.user_id)).toEqual(['c']);
  });
});

describe('drafts', () => {
  it('are kept per user: the next user on the machine does not get them', () => {
    storeTokens(jwt({ user_id: 'u1' }), 'r1');
    saveDraft(localStorage, 'acme', 't1', { text: 'half written', mode: 'note', quote: null });
    storeTokens(jwt({ user_id: 'u2' }), 'r2');
    expect(loadDraft(localStorage, 'acme', 't1')).toBeNull();
    storeTokens(jwt({ user_id: 'u1' }), 'r3');
    expect(loadDraft(localStorage, 'acme', 't1')).toMatchObject({ text: 'half written', mode: 'note' });
    localStorage.clear();
  });
});

describe('voice messages', () => {
  it('discards a recording under a second and encodes a longer one as 16-bit mono WAV', () => {
    const rate = 48000;
    const block = (v: number) => new Float32Array(4096).fill(v);
    expect(
      voiceFile(
        Array.from({ length: Math.floor((0.8 * rate) / 4096) }, () => block(0.1)),
        rate,
      ),
    ).toBeNull();
    expect(voiceFile([], rate)).toBeNull();
    const f = voiceFile(
      Array.from({ length: 12 }, () => block(0.5)),
      rate,
    )!;
    expect([f.name, f.type, f.size]).toEqual(['voice-message.wav', 'audio/wav', 44 + 12 * 4096 * 2]);
    const v = new DataView(encodeWav(new Float32Array([-2, -1, 0, 1, 2]), 8000));
    const tag = (at: number) => String.fromCharCode(...[0, 1, 2, 3].map((i) => v.getUint8(at + i)));
    expect([tag(0), tag(8), tag(12), tag(36)]).toEqual(['RIFF', 'WAVE', 'fmt ', 'data']);
    expect([v.getUint16(20, true), v.getUint16(22, true), v.getUint32(24, true), v.getUint16(34, true), v.getUint32(40, true)]).toEqual([1, 1, 8000, 16, 10]);
    expect([0, 1, 2, 3, 4].map((i) => v.getInt16(44 + i * 2, true))).toEqual([-32768, -32768, 0, 32767, 32767]);
  });
});

describe('chat socket', () => {
  it('builds the address from the server URL', () => {
    expect(chatSocketUrl('https://t.test:8443/x', 'a b', 't/k=')).toBe('wss://t.test:8443/api/chat/a%20b/ws?token=t%2Fk%3D');
    expect(chatSocketUrl('http://127.0.0.1:4801', 't', 'k')).toBe('ws://127.0.0.1:4801/api/chat/t/ws?token=k');
  });
});

describe('composer serialization', () => {
  it('writes the box as markup that reads back the same way', async () => {
    const { serialize } = await import('./editor');
    const box = document.createElement('div');
    box.innerHTML =
      'a <strong>b</strong> <strong><em>c</em></strong> <em>d</em> <del>e</del> <code>f</code><span data-mention="">@Ann Lee</span>&nbsp;<br>g<div>h</div>';
    const text = serialize(box);
    expect(text).toBe('a **b** ***c*** _d_ ~~e~~ `f`@Ann Lee \ngh');
    expect(
      parseInline(text.split('\n')[0])
        .filter((p) => p.kind !== 'text')
        .map((p) => p.kind),
    ).toEqual(['bold', 'bolditalic', 'italic', 'strike', 'code']);
  });
});
