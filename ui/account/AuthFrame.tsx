import type { ReactNode } from 'react';

/** The centred card of the sign-in screens. */
export function AuthFrame({ children, label }: { children: ReactNode; label: string }) {
  return (
    <main aria-label={label} className="flex min-h-screen items-center justify-center bg-canvas px-4">
      <section className="flex w-full max-w-md flex-col items-center gap-4 rounded-2xl bg-surface p-8 text-center shadow-lg">
        <img src="/tavrix.png" alt="" width={48} height={48} />
        {children}
      </section>
    </main>
  );
}
