import { useId, useState, type FormEvent } from 'react';
import { Link, useParams } from 'react-router';
import Building2 from 'lucide-react/icons/building-complex';
import CheckCircle2 from 'lucide-react/icons/circle-check';
import Clock from 'lucide-react/icons/clock';
import Globe from 'lucide-react/icons/globe';
import Mail from 'lucide-react/icons/mail';
import ShoppingBag from 'lucide-react/icons/shopping-bag';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { cx } from '../../kit/cx';
import { openExternal } from '../../bridge/external';
import { config } from '../../config';
import { mailto } from '../../account/profile/appInfo';
import { Field, describedBy } from '../../account/formParts';
import { checkContact, contactMailBody, type ContactField, type ContactForm } from './helpContent';
import { InfoRow, LinkButton, Section } from './parts';
import { socialIcons } from './socialIcons';

const EMPTY: ContactForm = { name: '', email: '', organization: '', subject: '', message: '' };

const SOCIAL: ReadonlyArray<{ key: keyof typeof config.socialPages; label: string }> = [
  { key: 'linkedin', label: 'LinkedIn' },
  { key: 'facebook', label: 'Facebook' },
  { key: 'instagram', label: 'Instagram' },
  { key: 'x', label: 'X (Twitter)' },
  { key: 'youtube', label: 'YouTube' },
];

/** "/{nick}/contact-us": the maker's details and a message prepared in the user's mail program. */
export function ContactUsPage() {
  const nick = useParams().organization_nickname ?? '';
  const base = useId();
  const id = (f: ContactField) => `${base}-${f}`;
  const [form, setForm] = useState<ContactForm>(EMPTY);
  const [touched, setTouched] = useState<ReadonlySet<ContactField>>(new Set());
  const [attempted, setAttempted] = useState(false);
  const [sent, setSent] = useState(false);

  const failures = checkContact(form);
  const shown = (f: ContactField) => (attempted || touched.has(f) ? failures[f] : undefined);
  const valid = Object.keys(failures).length === 0;

  const set = (field: ContactField) => (event: { target: { value: string } }) => {
    const value = event.target.value;
    setForm((f) => ({ ...f, [field]: value }));
  };
  const leave = (field: ContactField) => () => setTouched((t) => (t.has(field) ? t : new Set(t).add(field)));

  const send = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (!valid) return;
    void openExternal(mailto(config.supportEmail, form.subject.trim(), contactMailBody(form)));
    setSent(true);
  };

  const again = () => {
    setForm(EMPTY);
    setTouched(new Set());
    setAttempted(false);
    setSent(false);
  };

  const control = (field: ContactField) => ({
    id: id(field),
    value: form[field],
    onChange: set(field),
    onBlur: leave(field),
    ...describedBy(id(field), shown(field)),
  });

  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-4">
      <h1 className="text-2xl font-semibold">Contact Us</h1>
      <div className="grid gap-4 lg:grid-cols-[1fr_20rem]">
        <div className="flex flex-col gap-4">
          <Section title="Contact Information">
            <div className="grid gap-1 sm:grid-cols-2">
              <InfoRow icon={Building2} label="Company Name" value={config.companyName} />
              <InfoRow icon={Mail} label="Support Email" value={config.supportEmail} href={mailto(config.supportEmail)} />
              <InfoRow icon={ShoppingBag} label="Sales Email" value={config.salesEmail} href={mailto(config.salesEmail)} />
              <InfoRow icon={Globe} label="Website" value={config.siteUrl} href={config.siteUrl} />
              <InfoRow
                icon={Clock}
                label="Business Hours"
                value={
                  <>
                    {config.businessDays}
                    <br />
                    {config.businessHours}
                  </>
                }
              />
            </div>
          </Section>

          <Section title="Send Us a Message">
            {sent ? (
              <div
                role="status"
                className="flex flex-col items-start gap-3 rounded-md bg-emerald-50 p-4 text-sm text-emerald-900 dark:bg-emerald-950 dark:text-emerald-200"
              >
                <p className="flex items-center gap-2">
                  <CheckCircle2 size={18} aria-hidden="true" />
                  Your message was prepared in your mail app. Send it and our team will get back to you soon.
                </p>
                <Button onClick={again}>Send another</Button>
              </div>
            ) : (
              <form noValidate onSubmit={send} className="flex flex-col gap-3">
                <div className="grid gap-3 sm:grid-cols-2">
                  <Field id={id('name')} label="Full Name" error={shown('name')}>
                    <Input {...control('name')} placeholder="Your full name" autoComplete="name" />
                  </Field>
                  <Field id={id('email')} label="Email Address" error={shown('email')}>
                    <Input {...control('email')} type="email" placeholder="you@example.com" autoComplete="email" />
                  </Field>
                </div>
                <Field
                  id={id('organization')}
                  label={
                    <>
                      Organization <span className="font-normal text-fg-muted">(optional)</span>
                    </>
                  }
                >
                  <Input {...control('organization')} placeholder="Your organization" autoComplete="organization" />
                </Field>
                <Field id={id('subject')} label="Subject" error={shown('subject')}>
                  <Input {...control('subject')} placeholder="How can we help?" />
                </Field>
                <Field id={id('message')} label="Message" error={shown('message')}>
                  <textarea
                    {...control('message')}
                    rows={5}
                    placeholder="Tell us a bit about your question or issue (at least 20 characters)…"
                    className="w-full rounded-md border border-line-strong bg-surface px-3 py-2 text-sm text-fg placeholder:text-slate-400 focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus"
                  />
                </Field>
                <Button type="submit" variant="primary" disabled={!valid} className="self-start">
                  <Mail size={16} aria-hidden="true" />
                  Send Message
                </Button>
              </form>
            )}
          </Section>
        </div>

        <div className="flex flex-col gap-4">
          <Section title="Office Information">
            <dl className="grid grid-cols-[auto_minmax(0,1fr)] gap-x-3 gap-y-2 text-sm [&_dd]:[overflow-wrap:anywhere]">
              <dt className="font-medium">Company:</dt>
              <dd>{config.companyName}</dd>
              <dt className="font-medium">Website:</dt>
              <dd>
                <LinkButton href={config.siteUrl}>{config.siteUrl}</LinkButton>
              </dd>
              <dt className="font-medium">Email:</dt>
              <dd>
                <LinkButton href={mailto(config.supportEmail)}>{config.supportEmail}</LinkButton>
              </dd>
              <dt className="font-medium">Business Hours:</dt>
              <dd>
                {config.businessDays}, {config.businessHours}
              </dd>
              <dt className="font-medium">Address:</dt>
              <dd className="text-fg-muted">Address coming soon</dd>
            </dl>
          </Section>

          <Section title="Quick Links">
            <ul className="flex flex-col items-start gap-2 text-sm">
              <li>
                <Link
                  to={`/${encodeURIComponent(nick)}/help-support`}
                  className="rounded font-medium text-accent-fg hover:underline focus-visible:outline-2 focus-visible:outline-focus"
                >
                  Help &amp; Support
                </Link>
              </li>
              <li>
                <LinkButton href={config.privacyUrl}>Privacy Policy</LinkButton>
              </li>
              <li>
                <LinkButton href={config.termsUrl}>Terms of Service</LinkButton>
              </li>
            </ul>
          </Section>

          <Section title="Follow Us">
            <div className="flex flex-wrap gap-2">
              {SOCIAL.map(({ key, label }) => {
                const Icon = socialIcons[key];
                return (
                  <button
                    key={key}
                    type="button"
                    aria-label={label}
                    title={label}
                    onClick={() => void openExternal(config.socialPages[key])}
                    className={cx(
                      'flex h-10 w-10 items-center justify-center rounded-full border border-slate-200 text-slate-600 hover:bg-violet-50 hover:text-violet-700 focus-visible:outline-2 focus-visible:outline-focus',
                      'dark:border-slate-700 dark:text-slate-300 dark:hover:bg-violet-950 dark:hover:text-violet-300',
                    )}
                  >
                    <Icon />
                  </button>
                );
              })}
            </div>
          </Section>
        </div>
      </div>
    </div>
  );
}

export const Component = ContactUsPage;
