import Clock from 'lucide-react/icons/clock';
import Globe from 'lucide-react/icons/globe';
import Info from 'lucide-react/icons/info';
import Mail from 'lucide-react/icons/mail';
import Monitor from 'lucide-react/icons/monitor';
import Hash from 'lucide-react/icons/hash';
import LifeBuoy from 'lucide-react/icons/life-buoy';
import { Button } from '../../kit/Button';
import { openExternal } from '../../bridge/external';
import { config } from '../../config';
import { mailto, platformInfo, useAppVersion } from '../../account/profile/appInfo';
import { SUPPORT_SUBJECT, TROUBLESHOOTING, faqEntries, supportMailBody } from './helpContent';
import { Disclosures, InfoRow, LinkButton, Section } from './parts';

/** "/{nick}/help-support": answers, fixes and the way to the support team. */
export function HelpSupportPage() {
  const version = useAppVersion();
  const { platform, os } = platformInfo();
  const report = () => void openExternal(mailto(config.supportEmail, SUPPORT_SUBJECT, supportMailBody({ version, platform, os })));

  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4">
      <h1 className="text-2xl font-semibold">Help &amp; Support</h1>

      <Section title="Contact Support">
        <div className="grid gap-1 sm:grid-cols-3">
          <InfoRow icon={Mail} label="Support Email" value={config.supportEmail} href={mailto(config.supportEmail)} />
          <InfoRow icon={Globe} label="Website" value={config.siteUrl} href={config.siteUrl} />
          <InfoRow icon={Clock} label="Support Hours" value={config.supportHours} />
        </div>
      </Section>

      <Section title="Frequently Asked Questions">
        <Disclosures label="Frequently Asked Questions" entries={faqEntries()} />
      </Section>

      <Section title="Troubleshooting">
        <Disclosures label="Troubleshooting" entries={TROUBLESHOOTING} />
      </Section>

      <Section title="Report an Issue">
        <p className="text-sm text-fg-muted">Still stuck? If your issue isn&apos;t resolved here, send us the details and our team will get back to you.</p>
        <Button variant="primary" className="self-start" onClick={report}>
          <LifeBuoy size={16} aria-hidden="true" />
          Contact Support
        </Button>
      </Section>

      <Section title="App Information">
        <div className="grid gap-1 sm:grid-cols-3">
          <InfoRow icon={Info} label="App Version" value={version || '—'} />
          <InfoRow icon={Hash} label="Build Number" value="Unknown" />
          <InfoRow icon={Monitor} label="Platform" value={platform} />
        </div>
      </Section>

      <Section title="Useful Links">
        <div className="flex flex-wrap gap-4">
          <LinkButton href={config.privacyUrl}>Privacy Policy</LinkButton>
          <LinkButton href={config.termsUrl}>Terms of Service</LinkButton>
          <LinkButton href={config.siteUrl}>Website</LinkButton>
        </div>
      </Section>
    </div>
  );
}

export const Component = HelpSupportPage;
