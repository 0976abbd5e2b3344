import { useEffect, useState, type MouseEvent } from 'react';
import { Link } from 'react-router';
import BarChart3 from 'lucide-react/icons/chart-column';
import Download from 'lucide-react/icons/download';
import Inbox from 'lucide-react/icons/inbox';
import Timer from 'lucide-react/icons/timer';
import Users from 'lucide-react/icons/users';
import { isNative, openExternal } from '../bridge';
import { config } from '../config';
import { Button } from '../kit/Button';
import { isSignedIn } from '../session';
import { goToSignIn, openDashboard, refreshProfile, userSummary, type UserSummary } from './directory';

/** Upper-cased first letters of the first two words, "?" without a name. */
export function initialsOf(name: string): string {
  const letters = name
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => word[0])
    .join('')
    .toUpperCase();
  return letters || '?';
}

function UserBadge({ summary }: { summary: UserSummary }) {
  return (
    <span className="flex items-center gap-2 text-sm font-medium" title={summary.email || undefined}>
      {summary.avatar ? (
        <img src={summary.avatar} alt="" width={32} height={32} className="h-8 w-8 rounded-full object-cover" />
      ) : (
        <span aria-hidden="true" className="flex h-8 w-8 items-center justify-center rounded-full bg-violet-100 text-xs font-semibold text-violet-800">
          {initialsOf(summary.name)}
        </span>
      )}
      <span>{summary.name}</span>
    </span>
  );
}

const FEATURES = [
  {
    icon: Inbox,
    title: 'One inbox for every ticket',
    text: 'E-mail, chat and WhatsApp conversations land in one list, with owners, priorities and statuses your team agrees on.',
  },
  { icon: Timer, title: 'Service levels you can see', text: 'SLA policies count down on every ticket, so the urgent ones surface before anyone has to ask.' },
  { icon: Users, title: 'Customers in context', text: 'Contacts, their companies and their past tickets sit beside the conversation you are answering.' },
  {
    icon: BarChart3,
    title: 'Reports without spreadsheets',
    text: 'Workload, response times and agent activity, ready to read — and to export when you need to.',
  },
];

const DOWNLOADS = [
  { label: 'Download for macOS', path: '/download/macos' },
  { label: 'Download for Linux', path: '/download/linux' },
];

function openOutside(event: MouseEvent<HTMLAnchorElement>): void {
  // Inside the host the page must not navigate away; the system browser opens the link.
  if (!isNative()) return;
  event.preventDefault();
  void openExternal(event.currentTarget.href);
}

/** "/": the product's front door. */
export function StartPage() {
  const [signedIn, setSignedIn] = useState(isSignedIn);
  const [summary, setSummary] = useState<UserSummary | null>(userSummary);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    void refreshProfile().then((fresh) => {
      if (!live) return;
      if (fresh) setSummary(fresh);
      else if (!isSignedIn()) {
        setSignedIn(false);
        setSummary(null);
      }
    });
    return () => {
      live = false;
    };
  }, []);

  const dashboard = async () => {
    setBusy(true);
    try {
      await openDashboard();
    } finally {
      setBusy(false);
    }
  };

  const site = config.siteUrl.replace(/\/+$/, '');

  return (
    <div className="flex min-h-screen flex-col bg-white text-fg dark:bg-slate-950">
      <header className="border-b border-line">
        <div className="mx-auto flex h-16 max-w-6xl items-center justify-between gap-4 px-4">
          <Link to="/" className="flex items-center gap-2 text-lg font-semibold">
            <img src="/tavrix.png" alt="" width={28} height={28} />
            Tavrix
          </Link>
          <div className="flex items-center gap-3">
            {signedIn ? (
              <>
                {summary ? <UserBadge summary={summary} /> : null}
                <Button variant="primary" size="sm" disabled={busy} onClick={() => void dashboard()}>
                  {busy ? 'Loading...' : 'Go to Dashboard'}
                </Button>
              </>
            ) : (
              <>
                <Button variant="ghost" size="sm" disabled={busy} onClick={() => void goToSignIn()}>
                  {busy ? 'Loading...' : 'Sign In'}
                </Button>
                <Button variant="primary" size="sm" disabled={busy} onClick={() => void dashboard()}>
                  {busy ? 'Loading...' : 'Get Started'}
                </Button>
              </>
            )}
          </div>
        </div>
      </header>

      <main className="flex-1">
        <section className="mx-auto flex max-w-4xl flex-col items-center gap-6 px-4 py-20 text-center">
          <h1 className="text-5xl font-bold tracking-tight">Tavrix</h1>
          <p className="text-2xl font-semibold text-fg">Every customer conversation, in one calm place.</p>
          <p className="max-w-2xl text-lg text-fg-muted">
            Tavrix is the help desk your support team keeps open all day: receive tickets, assign them, answer and close them, and watch your service levels —
            on the desktop or in the browser.
          </p>
          <Button variant="primary" className="h-12 px-6 text-base" disabled={busy} onClick={() => void dashboard()}>
            {busy ? 'Please wait...' : signedIn ? 'Go to Dashboard' : 'Get Started Now'}
          </Button>
        </section>

        <section aria-labelledby="features" className="bg-slate-50 py-16 dark:bg-slate-900">
          <h2 id="features" className="sr-only">
            Built for support teams
          </h2>
          <ul className="mx-auto grid max-w-6xl gap-6 px-4 sm:grid-cols-2 lg:grid-cols-4">
            {FEATURES.map(({ icon: Icon, title, text }) => (
              <li key={title} className="rounded-xl bg-white p-6 shadow-sm dark:bg-slate-800">
                <Icon aria-hidden="true" className="mb-3 h-6 w-6 text-accent-fg" />
                <h3 className="mb-2 font-semibold">{title}</h3>
                <p className="text-sm text-fg-muted">{text}</p>
              </li>
            ))}
          </ul>
        </section>

        <section aria-labelledby="downloads" className="mx-auto flex max-w-4xl flex-col items-center gap-4 px-4 py-16 text-center">
          <h2 id="downloads" className="text-2xl font-semibold">
            On your desktop, too
          </h2>
          <p className="text-fg-muted">Notifications that reach you when the window is closed, and sign-in with the passwords your browser keeps.</p>
          <div className="flex flex-wrap justify-center gap-3">
            {DOWNLOADS.map(({ label, path }) => (
              <a
                key={path}
                href={`${site}${path}`}
                onClick={openOutside}
                target="_blank"
                rel="noopener noreferrer"
                className="inline-flex h-10 items-center gap-2 rounded-md border border-line-strong px-4 text-sm font-medium hover:bg-surface-muted"
              >
                <Download aria-hidden="true" className="h-4 w-4" />
                {label}
              </a>
            ))}
          </div>
        </section>
      </main>

      <footer className="border-t border-line py-8 text-sm text-fg-muted">
        <nav aria-label="Account" className="mx-auto flex max-w-6xl flex-wrap items-center justify-between gap-4 px-4">
          <span>© {new Date().getFullYear()} Tavrix</span>
          <span className="flex gap-4">
            <Link to="/signup" className="hover:underline">
              Create an account
            </Link>
            <Link to="/login" className="hover:underline">
              Sign in
            </Link>
            <Link to="/contact" className="hover:underline">
              Contact
            </Link>
          </span>
        </nav>
      </footer>
    </div>
  );
}

export const Component = StartPage;
