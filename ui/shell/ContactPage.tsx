import { Link } from 'react-router';
import LifeBuoy from 'lucide-react/icons/life-buoy';
import Mail from 'lucide-react/icons/mail';
import { config } from '../config';
import { PublicFrame } from './PublicFrame';

/** "/contact": how to reach the people behind Tavrix. */
export function Component() {
  return (
    <PublicFrame>
      <div className="mx-auto max-w-3xl px-4 py-12">
        <h1 className="text-3xl font-semibold">Contact us</h1>
        <p className="mt-2 text-fg-muted">We read every message and usually answer within one working day.</p>
        <div className="mt-8 grid gap-4 sm:grid-cols-2">
          <section className="rounded-lg border border-line bg-surface p-5">
            <Mail className="text-accent-fg" aria-hidden="true" />
            <h2 className="mt-3 font-semibold">E-mail</h2>
            <p className="mt-1 text-sm text-fg-muted">Questions about accounts, billing or anything else.</p>
            <a href={`mailto:${config.supportEmail}`} className="mt-3 inline-block text-sm font-medium text-accent-fg hover:underline">
              {config.supportEmail}
            </a>
          </section>
          <section className="rounded-lg border border-line bg-surface p-5">
            <LifeBuoy className="text-accent-fg" aria-hidden="true" />
            <h2 className="mt-3 font-semibold">In-app support</h2>
            <p className="mt-1 text-sm text-fg-muted">
              Signed in? Open Help &amp; Support from your workspace menu to reach us with your workspace details attached.
            </p>
            <Link to="/login" className="mt-3 inline-block text-sm font-medium text-accent-fg hover:underline">
              Sign in
            </Link>
          </section>
        </div>
      </div>
    </PublicFrame>
  );
}
