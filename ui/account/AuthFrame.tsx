import type { ReactNode } from 'react';

/** The centred card of the sign-in screens. */
export function AuthFrame({ children, label }: { children: ReactNode; label: string }) {
  return (
    <main aria-label={label} className="flex min-h-screen items-center justify-center bg-slate-50 px-4 dark:bg-slate-950">
      <section className="flex w-full max-w-md flex-col items-center gap-4 rounded-2xl bg-white p-8 text-center shadow-lg dark:bg-slate-900">
        <img src="/tavrix.png" alt="" width={48} height={48} />
        {children}
      </section>
    </main>
  );
}
