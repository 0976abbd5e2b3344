import type { ReactNode } from 'react';
import { Link } from 'react-router';

/** The header and footer of the public pages (start page, contact page). */
export function PublicFrame({ children }: { children: ReactNode }) {
  return (
    <div className="flex min-h-screen flex-col">
      <header className="border-b border-line bg-surface">
        <div className="mx-auto flex h-16 max-w-5xl items-center justify-between px-4">
          <Link to="/" className="flex items-center gap-2 font-semibold">
            <img src="/tavrix.png" alt="" width={28} height={28} />
            Tavrix
          </Link>
          <nav aria-label="Site" className="flex gap-4 text-sm">
            <Link to="/login" className="hover:underline">
              Sign in
            </Link>
            <Link to="/signup" className="hover:underline">
              Create an account
            </Link>
          </nav>
        </div>
      </header>
      <main className="flex-1">{children}</main>
      <footer className="border-t border-line py-6 text-center text-sm text-fg-muted">
        © {new Date().getFullYear()} Tavrix ·{' '}
        <Link to="/contact" className="hover:underline">
          Contact
        </Link>
      </footer>
    </div>
  );
}
