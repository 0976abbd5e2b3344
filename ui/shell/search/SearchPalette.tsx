import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useNavigate, useParams, useRevalidator } from 'react-router';
import Search from 'lucide-react/icons/search';
import { Dialog } from '../../kit/Dialog';
import { cx } from '../../kit/cx';
import { GROUPS, runSearch, type SearchResult, type SearchSource } from './results';
import { paletteSources } from './sources';
import { findActions, isCommand, type ActionScope } from '../actions/registry';
import { Keys } from '../actions/ShortcutsDialog';

export const SEARCH_DELAY_MS = 300;

const WHERE: Record<ActionScope, string> = { global: '', 'ticket-list': 'Ticket list', ticket: 'In a ticket', 'tickets-v2': 'Ticket workspace' };

export interface SearchPaletteProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The six categories, in order; tests pass their own. */
  sources?: SearchSource[];
}

export function SearchPalette({ open, onOpenChange, sources = paletteSources }: SearchPaletteProps) {
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title="Search"
      hideTitle
      hideClose
      className="top-[15%] max-w-xl translate-y-0 p-0"
      onOpenAutoFocus={(event) => event.preventDefault()}
    >
      {/* The body mounts with each opening, so every opening starts afresh. */}
      <PaletteBody onClose={() => onOpenChange(false)} sources={sources} />
    </Dialog>
  );
}

function PaletteBody({ onClose, sources }: { onClose: () => void; sources: SearchSource[] }) {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const revalidator = useRevalidator();
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<SearchResult[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const [active, setActive] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const focus = setTimeout(() => inputRef.current?.focus(), 50);
    return () => clearTimeout(focus);
  }, []);

  const trimmed = query.trim();
  useEffect(() => {
    if (trimmed === '') return;
    const controller = new AbortController();
    const timer = setTimeout(() => {
      if (!nick) {
        setResults([]);
        setError('Organization not found');
        return;
      }
      setLoading(true);
      setError('');
      runSearch(nick, trimmed, sources, controller.signal)
        .then((found) => {
          if (controller.signal.aborted) return;
          setResults(found);
          setActive(0);
        })
        .catch((failure: unknown) => {
          if (controller.signal.aborted) return;
          console.error('[Search] search failed:', failure);
          setResults([]);
          setError('Search failed. Please try again.');
        })
        .finally(() => {
          if (!controller.signal.aborted) setLoading(false);
        });
    }, SEARCH_DELAY_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [trimmed, nick, sources]);

  // An empty query shows nothing of an earlier search.
  const failure = trimmed ? error : '';
  const busy = trimmed ? loading : false;
  // Screens and the commands that can run here are found at once, from the action registry,
  // above what the servers answer.
  const screens = useMemo<SearchResult[]>(
    () =>
      findActions(trimmed).map((a) =>
        isCommand(a)
          ? { id: a.id, type: 'command', title: a.title, subtitle: WHERE[a.scope ?? 'global'], href: '', keys: a.keys, run: a.run }
          : { id: a.id, type: 'screen', title: a.title, subtitle: '', href: `/${encodeURIComponent(nick)}/${a.path}`, keys: a.keys },
      ),
    [trimmed, nick],
  );
  const ordered = useMemo(() => (trimmed ? GROUPS.flatMap((g) => [...screens, ...results].filter((r) => r.type === g.type)) : []), [trimmed, screens, results]);
  const positions = useMemo(() => new Map(ordered.map((r, i) => [r, i])), [ordered]);

  const choose = (result: SearchResult | undefined) => {
    if (!result) return;
    onClose();
    if (result.run) {
      // After the palette has given the focus back, so the command acts where the user was.
      const run = result.run;
      setTimeout(run, 0);
      return;
    }
    // Reload the target's data even when only the query changes (another contact in the same view).
    void Promise.resolve(navigate(result.href)).then(() => revalidator.revalidate());
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setActive((i) => Math.min(i + 1, Math.max(ordered.length - 1, 0)));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setActive((i) => Math.max(i - 1, 0));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      choose(ordered[active]);
    }
  };

  let empty: string | null = null;
  if (ordered.length === 0) {
    if (failure) empty = failure;
    else if (trimmed && !busy) empty = `No results for "${trimmed}"`;
    else if (!trimmed) empty = 'Type to search tickets, contacts, customers, agents and more…';
  }

  return (
    <>
      <div className="flex items-center gap-2 border-b border-line px-4">
        <Search size={18} className="text-fg-muted" aria-hidden="true" />
        <input
          ref={inputRef}
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={onKeyDown}
          placeholder="Search tickets, contacts, customers, agents…"
          aria-label="Search"
          role="combobox"
          aria-expanded={ordered.length > 0}
          aria-controls="search-results"
          aria-activedescendant={ordered[active] ? `search-result-${active}` : undefined}
          className="h-12 flex-1 bg-transparent text-sm outline-none"
        />
        {busy ? <span className="text-xs text-fg-muted">Searching…</span> : null}
      </div>
      {/* The hint sits beside the list: a list box may hold only its options. */}
      {empty ? <p className="px-3 py-8 text-center text-sm text-fg-muted">{empty}</p> : null}
      <div id="search-results" role="listbox" aria-label="Search results" hidden={ordered.length === 0} className="max-h-[60vh] overflow-y-auto p-2">
        {GROUPS.map((group) => {
          const items = ordered.filter((r) => r.type === group.type);
          if (items.length === 0) return null;
          return (
            <div key={group.type} role="group" aria-label={group.label} className="mb-2">
              <p className="px-3 py-1 text-xs font-semibold uppercase tracking-wide text-fg-muted" aria-hidden="true">
                {group.label}
              </p>
              {items.map((result) => {
                const position = positions.get(result) ?? -1;
                const selected = position === active;
                return (
                  <div
                    key={`${result.type}:${result.id}`}
                    id={`search-result-${position}`}
                    role="option"
                    aria-selected={selected}
                    onMouseEnter={() => setActive(position)}
                    onMouseDown={(event) => event.preventDefault()}
                    onClick={() => choose(result)}
                    className={cx('cursor-pointer rounded-md px-3 py-2', selected && 'bg-accent-soft')}
                  >
                    {result.type === 'ticket' ? (
                      <>
                        <p className="text-sm">
                          {result.number ? <span className="mr-2 font-mono text-xs text-fg-muted">{result.number}</span> : null}
                          <span className="font-medium">{result.title}</span>
                        </p>
                        <p className="text-xs text-fg-muted">{[result.status, result.subtitle].filter(Boolean).join(' · ')}</p>
                      </>
                    ) : (
                      <div className="flex items-center justify-between gap-3">
                        <div className="min-w-0">
                          <p className="text-sm font-medium">{result.title}</p>
                          {result.subtitle ? <p className="text-xs text-fg-muted">{result.subtitle}</p> : null}
                        </div>
                        {result.keys?.length ? <Keys keys={result.keys} /> : null}
                      </div>
                    )}
                  </div>
                );
              })}
            </div>
          );
        })}
      </div>
      <div className="flex gap-4 border-t border-line px-4 py-2 text-xs text-fg-muted">
        <span>
          <kbd className="font-sans">↑↓</kbd> Navigate
        </span>
        <span>
          <kbd className="font-sans">↵</kbd> Open
        </span>
        <span>
          <kbd className="font-sans">ESC</kbd> Close
        </span>
      </div>
    </>
  );
}
