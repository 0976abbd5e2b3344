import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { Button } from './Button';
import type { ListState } from './useListPage';

/** Pulsing placeholder rows while a list loads; `label` names what is loading. */
export function LoadingRows({ label, rows }: { label: string; rows: number }) {
  return (
    <div role="status" aria-label={label} className="space-y-2">
      {Array.from({ length: rows }, (_, i) => (
        <div key={i} className="h-12 animate-pulse rounded-lg bg-surface-muted" />
      ))}
    </div>
  );
}

/** A list's load failure, in the server's words. */
export function ListError({ message }: { message: string }) {
  return (
    <p role="alert" className="rounded-md border border-red-200 bg-danger-soft p-4 text-sm text-danger-fg dark:border-red-900">
      {message}
    </p>
  );
}

export interface EmptyStateProps {
  icon?: ReactNode;
  title: string;
  text: string;
  /** The button that adds the first row. */
  action: string;
  onAction: () => void;
  /** A "Learn More" link to the documentation beside it. */
  learnMore?: boolean;
}

/** What a list shows before it has rows: a heading, a line of help and the action that adds one. */
export function EmptyState({ icon, title, text, action, onAction, learnMore = false }: EmptyStateProps) {
  const button = (
    <Button variant="primary" onClick={onAction}>
      {action}
    </Button>
  );
  return (
    <div className="flex flex-col items-center gap-3 rounded-lg border border-dashed border-line-strong p-10 text-center">
      {icon}
      <h2 className="text-lg font-semibold">{title}</h2>
      <p className="max-w-md text-sm text-fg-muted">{text}</p>
      {learnMore ? (
        <div className="flex gap-2">
          {button}
          <Link to="/docs" className="inline-flex h-10 items-center rounded-md px-4 text-sm font-medium text-accent-fg hover:underline">
            Learn More
          </Link>
        </div>
      ) : (
        button
      )}
    </div>
  );
}

/** A list's body by its state: the placeholder while loading, the failure, the empty state, or the rows. */
export function ListBody<T>({
  state,
  loading,
  empty,
  children,
}: {
  state: ListState<T>;
  loading: ReactNode;
  empty: ReactNode;
  children: (items: T[]) => ReactNode;
}) {
  if (state.kind === 'loading') return <>{loading}</>;
  if (state.kind === 'error') return <ListError message={state.message} />;
  return <>{state.items.length === 0 ? empty : children(state.items)}</>;
}
