import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from '@playwright/test';
import { Desktop, haveDesktop, missingDesktop, until } from './support/desktop';
import { signIn } from './support/session';

// The desktop's mail program is replaced by a script that records the address it is given.
test.describe('desktop contact page', () => {
  test.skip(!haveDesktop(), missingDesktop);

  let desktop: Desktop | null = null;

  test.afterEach(async () => {
    await desktop?.stop();
    desktop = null;
  });

  test("the support address opens in the system's mail program", async () => {
    test.setTimeout(120_000);
    const session = await signIn('demo');
    const org = session.organizations.find((o) => o.is_owner === true) ?? session.organizations[0];
    const d = (desktop = new Desktop('contact-desktop'));

    // A stand-in mail program: it writes down every address it is started with.
    const mailLog = join(d.dir, 'mail.log');
    d.handle(['mailto'], 'e2e-mailer', d.script('mailer.sh', `#!/bin/sh\nprintf '%s\\n' "$@" >>"${mailLog}"\n`));
    d.watch('mail', mailLog);
    const page = await d.start();

    await d.steps(async () => {
      await until('the start page', () => page.eval<boolean>("return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Sign In')"));
      const seedScript = `
        localStorage.setItem('access_token', ${JSON.stringify(session.access)});
        localStorage.setItem('refresh_token', ${JSON.stringify(session.refresh)});
        localStorage.setItem(${JSON.stringify(`${org.nick_name}_organization`)}, ${JSON.stringify(JSON.stringify(org))});
        location.assign(${JSON.stringify(`/${org.nick_name}/contact-us`)});
        return null;`;
      await page.eval(seedScript);
      const address = await until('the contact page', () =>
        page.eval<string | null>(`
          const row = [...document.querySelectorAll('button')].find((b) => b.textContent?.startsWith('Support Email'));
          return row ? row.textContent.replace('Support Email', '').trim() : null;
        `),
      );
      await page.eval("[...document.querySelectorAll('button')].find((b) => b.textContent?.startsWith('Support Email')).click(); return null");
      const written = await until('the mail program', async () => (existsSync(mailLog) ? readFileSync(mailLog, 'utf8').trim() : null));
      expect(written).toBe(`mailto:${address}`);
      expect(await page.eval<string>('return location.pathname')).toBe(`/${org.nick_name}/contact-us`);
    });
  });
});
