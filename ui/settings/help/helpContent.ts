// The help page's questions and problems, the support mail it prepares, and
// the checks of the contact form.
import { config } from '../../config';
import { EMAIL_PATTERN } from '../../account/rules';

export interface Entry {
  title: string;
  text: string;
}

export function faqEntries(supportEmail: string = config.supportEmail): Entry[] {
  return [
    {
      title: 'How do I create a ticket?',
      text: 'Open the Tickets section and tap New Ticket (the + button on mobile). Add a title, description, and priority, optionally choose an Assigned Agent, then tap Save Ticket. The ticket appears in your list and the assigned agent is notified.',
    },
    {
      title: 'How do I assign a ticket?',
      text: 'Open the ticket and tap Forward (in the ⋮ menu on smaller screens), choose an agent and tap Confirm Forward. Or open the ⋮ menu, choose Edit, change Assigned to and tap Save. You can reassign at any time — the newly assigned agent receives a notification.',
    },
    {
      title: 'How do I change my password?',
      text: 'Tap your avatar, choose Account, then Security → Change Password. Enter your current password and a new one (8–100 characters with an uppercase letter, a lowercase letter and a number), confirm it, then tap Change Password.',
    },
    {
      title: 'How do I update my profile?',
      text: 'Tap your avatar, choose Account, then Edit Profile to change your first and last name, username, email, country and phone number, and tap Save Changes. Use Change Avatar on the same page to update your photo.',
    },
    {
      title: 'How do notifications work?',
      text: 'While the app is open you receive real-time updates over a live connection. When it is in the background, push notifications are delivered on iOS and Android, and the desktop app shows system notifications on macOS, Windows and Linux. Every alert is also kept in the bell at the top of the app, where unread ones stay highlighted until you open them, and you can clear the list at any time. To turn them on or off, use your browser or device notification settings for Tavrix.',
    },
    {
      title: 'How do I invite team members?',
      text: 'Owners and members allowed to manage agents can add them from Settings → Agents (You → Agents on mobile) with Invite Agent. The person must already have a Omberly account with that email. Assign each member a role to control their permissions.',
    },
    {
      title: 'What happens when a ticket is closed?',
      text: 'A closed ticket stops accruing SLA time and leaves the active queues, but its full history stays searchable. If the issue comes back, choose another status (for example In Progress) from the status dropdown on the ticket. A ticket cannot be moved back to Open once it has progressed.',
    },
    {
      title: 'How can I contact support?',
      text: `Use the Contact Support options on this page — email ${supportEmail} directly, or tap Contact Support under Report an Issue to open a pre-filled support email with your app details.`,
    },
  ];
}

export const TROUBLESHOOTING: readonly Entry[] = [
  {
    title: 'Unable to log in',
    text: 'Double-check your email and password and confirm you are signing into the correct organization. Make sure you have a network connection. If you forgot your password, choose Forgot password? on the Omberly sign-in page, enter your email to get a reset code, then enter the code with your new password.',
  },
  {
    title: 'Not receiving a verification or reset code',
    text: 'Ticket alerts arrive in the app (the bell and push notifications), not by email. Codes for signing up or resetting your password are emailed to your Omberly account: check your spam or junk folder, wait a minute and ask for another code, and make sure the email is the one on your account (avatar → Account → Edit Profile).',
  },
  {
    title: 'Notifications not appearing',
    text: 'Allow notifications for Tavrix in your browser (when it asks, or in its site settings) and in your device system settings. On mobile, make sure background notifications are allowed. Alerts are still kept in the bell at the top of the app.',
  },
  {
    title: 'App running slowly',
    text: 'Close and reopen the app, make sure you are on the latest version, and check your network. Restarting your device can also help clear temporary slowdowns.',
  },
  {
    title: 'Unable to upload attachments',
    text: 'Each file can be up to 500 MB. Large files need a stable connection, so stay on a good network until the upload finishes. The message "Storage limit reached" means your organization\'s storage is full: free up space first (Storage shows how much is used).',
  },
  {
    title: 'Reconnecting to chat…',
    text: 'This usually means a brief network drop. The app reconnects automatically; if live updates stop arriving, refresh or reopen the app to re-establish the connection.',
  },
];

export interface AppDetails {
  version?: string;
  build?: string;
  platform?: string;
  os?: string;
}

const orUnknown = (value: string | undefined) => (value && value.trim() !== '' ? value : 'Unknown');

export const SUPPORT_SUBJECT = 'Tavrix Support Request';

/** The body of the prepared support mail, with the application's details. */
export function supportMailBody(d: AppDetails): string {
  return [
    'Name:',
    'Organization:',
    '',
    'Issue:',
    '',
    '-'.repeat(24),
    '',
    `App Version: ${orUnknown(d.version)}`,
    `Build Number: ${orUnknown(d.build)}`,
    `Platform: ${orUnknown(d.platform)}`,
    `Operating System: ${orUnknown(d.os)}`,
  ].join('\n');
}

// ── the contact form ───────────────────────────────────────────────────────

export interface ContactForm {
  name: string;
  email: string;
  organization: string;
  subject: string;
  message: string;
}

export type ContactField = keyof ContactForm;
export const MIN_MESSAGE = 20;

export function checkContact(f: ContactForm): Partial<Record<ContactField, string>> {
  const out: Partial<Record<ContactField, string>> = {};
  if (!f.name.trim()) out.name = 'Full name is required.';
  const email = f.email.trim();
  if (!email) out.email = 'Email address is required.';
  else if (!EMAIL_PATTERN.test(email)) out.email = 'Enter a valid email address.';
  if (!f.subject.trim()) out.subject = 'Subject is required.';
  const message = f.message.trim();
  if (!message) out.message = 'Message is required.';
  else if (message.length < MIN_MESSAGE) out.message = `Message must be at least ${MIN_MESSAGE} characters (${message.length}/${MIN_MESSAGE}).`;
  return out;
}

export function contactMailBody(f: ContactForm): string {
  return [`Name: ${f.name.trim()}`, `Email: ${f.email.trim()}`, `Organization: ${f.organization.trim() || '-'}`, '', f.message.trim()].join('\n');
}
