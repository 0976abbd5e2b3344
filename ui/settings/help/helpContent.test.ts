import { describe, expect, it } from 'vitest';
import { checkContact, contactMailBody, faqEntries, supportMailBody } from './helpContent';
import { mailto } from '../../account/profile/appInfo';

const form = { name: 'Ada Park', email: 'ada@example.test', organization: '', subject: 'Billing', message: 'My invoice shows the wrong amount.' };

describe('contact form checks', () => {
  it.each([
    ['a complete form', {}, {}],
    ['a 19-character message', { message: `  ${'x'.repeat(19)}  ` }, { message: 'Message must be at least 20 characters (19/20).' }],
    ['an empty message', { message: '   ' }, { message: 'Message is required.' }],
    ['an address with a blank', { email: 'ada @example.test' }, { email: 'Enter a valid email address.' }],
    ['an address with two @', { email: 'ada@x@example.test' }, { email: 'Enter a valid email address.' }],
    ['no address', { email: '' }, { email: 'Email address is required.' }],
    ['no name or subject', { name: ' ', subject: '' }, { name: 'Full name is required.', subject: 'Subject is required.' }],
  ])('%s', (_name, change, failures) => expect(checkContact({ ...form, ...change })).toEqual(failures));
});

describe('prepared mails', () => {
  it('writes the contact message with "-" for a missing organization', () => {
    expect(contactMailBody(form)).toBe('Name: Ada Park\nEmail: ada@example.test\nOrganization: -\n\nMy invoice shows the wrong amount.');
  });

  it('writes the support request with each missing detail as "Unknown", encoded in the address', () => {
    const body = supportMailBody({ version: '0.1.20', platform: 'Desktop', os: 'Linux' });
    expect(body.split('\n')).toEqual([
      'Name:',
      'Organization:',
      '',
      'Issue:',
      '',
      '------------------------',
      '',
      'App Version: 0.1.20',
      'Build Number: Unknown',
      'Platform: Desktop',
      'Operating System: Linux',
    ]);
    expect(mailto('help@x.test', 'Tavrix Support Request', 'a b\nc&d')).toBe('mailto:help@x.test?subject=Tavrix%20Support%20Request&body=a%20b%0Ac%26d');
    expect(mailto('help@x.test')).toBe('mailto:help@x.test');
  });

  it('names the support address in the last answer', () => {
    expect(faqEntries('help@x.test').at(-1)?.text).toContain('email help@x.test directly');
  });
});
