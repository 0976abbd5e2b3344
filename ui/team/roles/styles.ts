// Classes shared by the role screens.
export const textareaClass =
  'min-h-24 w-full rounded-md border border-line-strong bg-surface px-3 py-2 text-sm text-fg placeholder:text-slate-400 focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';
