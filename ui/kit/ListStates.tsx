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
