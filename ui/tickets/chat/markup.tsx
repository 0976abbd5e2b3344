// The conversation's light markup, parsed into elements: text never becomes
// HTML, and only http and https links (and "www." ones, given https) leave.
import { memo, useMemo, type ReactNode } from 'react';

export type Inline =
  { kind: 'text'; text: string } | { kind: 'bolditalic' | 'bold' | 'italic' | 'strike' | 'code'; text: string } | { kind: 'link'; text: string; href: string };

export type Block = { kind: 'code'; text: string } | { kind: 'quote'; text: string } | { kind: 'paragraph'; text: string };

/** Lines into code blocks (between lines starting with three backticks), quotes ("> ") and paragraphs. */
export function parseBlocks(content: string): Block[] {
  const lines = content.replace(/\r\n?/g, '\n').split('\n');
  const out: Block[] = [];
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    if (line.startsWith('```')) {
      const body: string[] = [];
      let j = i + 1;
      while (j < lines.length && !lines[j].startsWith('```')) body.push(lines[j++]);
      out.push({ kind: 'code', text: body.join('\n') });
      i = j;
    } else if (line.startsWith('> ')) out.push({ kind: 'quote', text: line.slice(2) });
    else out.push({ kind: 'paragraph', text: line });
  }
  return out;
}

// Order matters: triple markers before double before single.
const RULES: { re: RegExp; kind: Exclude<Inline['kind'], 'text' | 'link'> }[] = [
  { re: /^\*\*\*(?=\S)([\s\S]*?\S)\*\*\*/, kind: 'bolditalic' },
  { re: /^\*\*(?=\S)([\s\S]*?\S)\*\*/, kind: 'bold' },
  { re: /^__(?=\S)([\s\S]*?\S)__/, kind: 'bold' },
  { re: /^~~(?=\S)([\s\S]*?\S)~~/, kind: 'strike' },
  { re: /^\*(?=\S)([^*]*?\S)\*/, kind: 'italic' },
  { re: /^_(?=\S)([^_]*?\S)_/, kind: 'italic' },
  { re: /^`([^`]+)`/, kind: 'code' },
];
const LINK_RE = /^(?:https?:\/\/|www\.)[^\s<>"']+/i;
const TRAILING = /[.,;:!?)\]}]+$/;

/** Where a link begins: at the start of the text or after a non-word character. */
function linkAt(text: string, i: number): boolean {
  return (i === 0 || /[^\w]/.test(text[i - 1])) && LINK_RE.test(text.slice(i));
}

export function parseInline(text: string): Inline[] {
  const out: Inline[] = [];
  let plain = '';
  const flush = () => {
    if (plain) out.push({ kind: 'text', text: plain });
    plain = '';
  };
  let i = 0;
  while (i < text.length) {
    const rest = text.slice(i);
    const c = text[i];
    if (c === '*' || c === '_' || c === '~' || c === '`') {
      // Underscores inside words (snake_case) are not markup.
      const wordInside = c === '_' && i > 0 && /\w/.test(text[i - 1]);
      const rule = wordInside ? undefined : RULES.find((r) => r.re.test(rest));
      if (rule) {
        const m = rule.re.exec(rest)!;
        flush();
        out.push({ kind: rule.kind, text: m[1] });
        i += m[0].length;
        continue;
      }
    }
    if ((c === 'h' || c === 'H' || c === 'w' || c === 'W') && linkAt(text, i)) {
      let url = LINK_RE.exec(rest)![0];
      url = url.replace(TRAILING, '');
      if (url.length > 0 && !/^www\.$/i.test(url)) {
        flush();
        out.push({ kind: 'link', text: url, href: /^www\./i.test(url) ? `https://${url}` : url });
        i += url.length;
        continue;
      }
    }
    plain += c;
    i += 1;
  }
  flush();
  return out;
}

/** A link target that may leave the application: http and https only. */
export function safeHref(href: string): string | null {
  try {
    const u = new URL(href);
    return u.protocol === 'http:' || u.protocol === 'https:' ? u.href : null;
  } catch {
    return null;
  }
}

export function renderInline(text: string, keyPrefix = ''): ReactNode[] {
  return parseInline(text).map((p, i) => {
    const key = `${keyPrefix}${i}`;
    switch (p.kind) {
      case 'text':
        return p.text;
      case 'bolditalic':
        return (
          <strong key={key}>
            <em>{p.text}</em>
          </strong>
        );
      case 'bold':
        return <strong key={key}>{p.text}</strong>;
      case 'italic':
        return <em key={key}>{p.text}</em>;
      case 'strike':
        return <del key={key}>{p.text}</del>;
      case 'code':
        return (
          <code key={key} className="rounded bg-black/10 px-1 font-mono text-[0.9em]">
            {p.text}
          </code>
        );
      case 'link': {
        const href = safeHref(p.href);
        if (!href) return p.text;
        return (
          <a key={key} href={href} target="_blank" rel="noopener noreferrer" referrerPolicy="no-referrer" className="underline break-all">
            {p.text}
          </a>
        );
      }
    }
  });
}

export interface MarkupProps {
  content: string;
  /** Called with the quoted line when a quote is clicked. */
  onQuote?: (quoted: string) => void;
}

// Parsed once per text: a conversation re-renders often (typing, receipts), its messages rarely change.
export const Markup = memo(function Markup({ content, onQuote }: MarkupProps) {
  const blocks = useMemo(() => parseBlocks(content), [content]);
  return (
    <>
      {blocks.map((b, i) => {
        if (b.kind === 'code')
          return (
            <pre key={i} className="my-1 max-w-full overflow-x-auto rounded bg-black/10 p-2 font-mono text-xs whitespace-pre">
              {b.text}
            </pre>
          );
        if (b.kind === 'quote')
          return (
            <blockquote
              key={i}
              className="my-1 cursor-pointer border-l-2 border-current/40 pl-2 opacity-80"
              onClick={onQuote ? () => onQuote(b.text) : undefined}
            >
              {renderInline(b.text, `${i}-`)}
            </blockquote>
          );
        return (
          <p key={i} className="min-h-[1em] whitespace-pre-wrap [overflow-wrap:anywhere]">
            {renderInline(b.text, `${i}-`)}
          </p>
        );
      })}
    </>
  );
});
