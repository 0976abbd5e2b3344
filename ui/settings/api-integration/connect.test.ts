import { describe, expect, it } from 'vitest';
import { appAction, appBadge, connectionError, initials, initialValues, readActions, readApps, readStatuses, ruleBody, sourceAppName, spaced } from './connect';

const SELF = 'self-id';
const app = (connect: Record<string, unknown>, o: Record<string, unknown> = {}) =>
  readApps({ apps: [{ app_id: 'other', name: 'Sitewright', slug: 'builder', connect, ...o }] })[0];

describe('app cards', () => {
  it.each([
    ['this application', { app_id: SELF }, {}, 'This app', false, 'none'],
    ['connected to this application', {}, { connected_app_ids: [SELF], connected: true, connectable: true, available: true }, 'Connected', true, 'disconnect'],
    ['connected elsewhere only', {}, { connected_app_ids: ['x'], connected: true, available: true, connectable: true }, 'Connected', false, 'connect'],
    ['available', {}, { available: true, connectable: true }, 'Available', false, 'connect'],
    ['not connectable', {}, { available: false }, 'Not connectable yet', false, 'unavailable'],
  ])('an app %s', (_, o, connect, label, strong, action) => {
    const a = app(connect, o);
    expect(appBadge(a, SELF)).toEqual({ label, strong });
    expect(appAction(a, SELF).kind).toBe(action);
  });

  it.each([
    ['Omberly Projects Suite', 'OP'],
    ['sitewright', 'S'],
  ])('initials of %s', (name, expected) => expect(initials(name)).toBe(expected));

  it.each([
    [403, { message: 'nope' }, 'Only a workspace owner can connect apps.'],
    [409, { message: 'Not yet' }, 'Not yet'],
    [500, {}, 'Request failed'],
  ])('a %i connection answer reads', (status, body, text) => expect(connectionError(status, body)).toBe(text));
});

describe('automations', () => {
  const [action] = readActions([
    {
      key: 'k',
      label: 'L',
      event_types: ['site.form_submitted', 'other'],
      source_apps: [],
      fields: [
        { name: 'limit', label: 'Limit', type: 'int' },
        { name: 'flag', label: 'Flag', type: 'bool' },
        { name: 'prefix', label: 'Prefix', type: 'text', default: 'Web' },
        { name: 'priority', label: 'Priority', type: 'enum', options: ['very_high'], required: true },
      ],
    },
  ]);

  it('starts from stored values as text, else the defaults, and sends numbers back as numbers', () => {
    const values = initialValues(action, { id: 'r', action_key: 'k', enabled: true, config: { limit: 5 } });
    expect(values).toEqual({ limit: '5', flag: '', prefix: 'Web', priority: '' });
    expect(ruleBody(action, { ...values, prefix: '  Site  ', priority: 'very_high' }, true)).toEqual({
      source_app: '',
      source_event_type: 'site.form_submitted',
      action_key: 'k',
      enabled: true,
      config: { limit: 5, prefix: 'Site', priority: 'very_high' },
    });
  });

  it.each([
    ['true', true],
    ['false', false],
  ])('sends a yes/no of %s as a boolean', (v, sent) => expect(ruleBody(action, { flag: v }, false).config).toEqual({ flag: sent }));

  it('names the source app, "any app" without one, and shows outcomes with blanks', () => {
    expect([sourceAppName('builder'), sourceAppName('omberly-projects'), sourceAppName('omberly-desk'), sourceAppName('crm'), sourceAppName('')]).toEqual([
      'Sitewright',
      'OmberlyProjects',
      'Tavrix',
      'crm',
      'any app',
    ]);
    expect(spaced('ticket_created_twice')).toBe('ticket created twice');
  });

  it.each([
    ['a list', [{ id: 'a', name: 'Open' }]],
    ['items', { items: [{ id: 'a', name: 'Open' }] }],
    ['data', { data: [{ id: 'a', name: 'Open' }] }],
  ])('reads statuses given as %s', (_, data) => expect(readStatuses(data)).toEqual([{ id: 'a', name: 'Open' }]));
});
