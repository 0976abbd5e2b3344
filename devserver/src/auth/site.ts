// The maker's web site, as far as the application leaves for it: the web
// sign-in page hands the visitor back to the application's own "/login".
import type { Ctx } from '../context';
import type { Reply } from '../http/envelope';
import type { Router } from '../http/router';
import { errorPage, infoPage } from './pages';

/** Only the application's own web origins may be sent back to (no open redirect). */
export function signInTarget(next: string | undefined, allowed: ReadonlySet<string>): string | null {
  if (!next) return null;
  let url: URL;
  try {
    url = new URL(next);
  } catch {
    return null;
  }
  if (!allowed.has(url.origin) || !url.origin.startsWith('http')) return null;
  return url.toString();
}

export function registerSite(ctx: Ctx, r: Router): void {
  r.get('/site/signin.html', (req): Reply => {
    const target = signInTarget(req.query.get('next') ?? undefined, ctx.settings.allowedOrigins);
    if (!target) return { status: 400, html: errorPage('Sign in', 'This sign-in link does not lead back to the application.') };
    return { status: 302, headers: { Location: target } };
  });

  // The legal and data-deletion pages the application links to.
  for (const [path, title, text] of SITE_PAGES) r.get(`/site/${path}`, (): Reply => ({ status: 200, html: infoPage(title, text) }));
}

const SITE_PAGES: ReadonlyArray<readonly [string, string, string]> = [
  ['privacy.html', 'Privacy Policy', 'This is the development copy of the privacy policy.'],
  ['terms.html', 'Terms of Service', 'This is the development copy of the terms of service.'],
  ['data-deletion.html', 'Account deletion', 'Closing an account signs it out everywhere; its personal data is erased.'],
  ['docs.html', 'Knowledge base', 'Write questions and answers for your team; mark an entry Public to let customer-facing help search return it.'],
];
