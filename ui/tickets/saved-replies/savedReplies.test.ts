import { describe, expect, it } from 'vitest';
import { fillPlaceholders, firstNameOf, matchReplies, readSavedReplies, slashQuery } from './savedReplies';

const ctx = { requesterFirstName: 'Ann', ticketNumber: 'TKT-7', agentName: 'Bob Stone' };

describe('saved replies', () => {
  it.each([
    ['Hi {{requester.first_name}}, about {{ticket.number}}. {{agent.name}}', 'Hi Ann, about TKT-7. Bob Stone'],
    ['{{ Requester.First_Name }}!', 'Ann!'],
    ['{{unknown}} and {single} stay', '{{unknown}} and {single} stay'],
    ['twice {{agent.name}} {{agent.name}}', 'twice Bob Stone Bob Stone'],
  ])('fill %j', (text, want) => expect(fillPlaceholders(text, ctx)).toBe(want));

  it('leave a missing value empty and never re-read a filled value as a placeholder', () => {
    expect(fillPlaceholders('Hi {{requester.first_name}}.', { ...ctx, requesterFirstName: '' })).toBe('Hi .');
    expect(fillPlaceholders('{{requester.first_name}}', { ...ctx, requesterFirstName: '{{agent.name}}' })).toBe('{{agent.name}}');
  });

  it.each([
    ['/', ''],
    ['/tha', 'tha'],
    ['hello /thank you', 'thank you'],
    ['line\n/x', 'x'],
    ['and/or', null],
    ['http://x', null],
    ['no slash', null],
  ])('find the slash query in %j', (before, want) => expect(slashQuery(before)).toBe(want));

  it('match every word in title or text, title starts first', () => {
    const list = [
      { id: '1', title: 'Refund sent', body: 'We sent your money back' },
      { id: '2', title: 'Apology', body: 'Sorry, the refund is late' },
      { id: '3', title: 'Thanks', body: 'Thank you' },
    ];
    expect(matchReplies(list, '').map((r) => r.id)).toEqual(['1', '2', '3']);
    expect(matchReplies(list, 'refund').map((r) => r.id)).toEqual(['1', '2']);
    expect(matchReplies(list, 'late refund').map((r) => r.id)).toEqual(['2']);
    expect(matchReplies(list, 'zzz')).toEqual([]);
  });

  it('read only well-formed entries', () => {
    expect(readSavedReplies({ data: { items: [{ id: 'a', title: 'T', body: 'B', extra: 1 }, { id: 'b', title: 3 }, null] } })).toEqual([
      { id: 'a', title: 'T', body: 'B' },
    ]);
    expect(readSavedReplies({ data: null })).toEqual([]);
    expect([firstNameOf(' Ann  Lee '), firstNameOf(undefined)]).toEqual(['Ann', '']);
  });
});
