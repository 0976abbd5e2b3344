import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { agentCsv, csvField, csvFileName, CSV_HEADER } from './csv';
import { readAgentTickets } from './model';

const tickets = readAgentTickets([
  {
    ticket_number: 'TKT-1',
    title: 'Says "hello", twice',
    contact_name: 'Ana, Ltd',
    priority: 2,
    ticket_status_name: 'Open',
    created_at: '2026-03-04T10:00:00Z',
    sla_status: 'met',
  },
  {
    ticket_number: '=HYPERLINK("http://x.test")',
    title: 'line one\nline two\r\nthree',
    customer_name: '+1 555',
    priority: 7,
    ticket_status_name: '@SUM(A1)',
    sla_breached: true,
  },
  { ticket_number: '-2+3', subject: 'from the subject', contact_name: '\tcmd', ticket_status_name: 'Closed', resolved_at: 'nonsense' },
]);

describe('agent ticket CSV', () => {
  it('quotes and neutralises fields', () => {
    const cases: [string, boolean, string][] = [
      ['plain', false, 'plain'],
      ['plain', true, '"plain"'],
      ['a,b', false, '"a,b"'],
      ['say "hi"', true, '"say ""hi"""'],
      ['two\nlines', false, '"two\nlines"'],
      ['=1+1', false, "'=1+1"],
      ['-5', false, "'-5"],
      ['@me', true, `"'@me"`],
      ['=A1,"x"', false, `"'=A1,""x"""`],
    ];
    for (const [value, quote, want] of cases) expect(csvField(value, quote), value).toBe(want);
  });

  it('reads back through an independent parser as the table, hostile fields included', () => {
    const csv = agentCsv(tickets, []);
    expect(csv.endsWith('\n')).toBe(true);
    const read = 'import csv, io, json, sys\nprint(json.dumps(list(csv.reader(io.StringIO(sys.stdin.read(), newline="")))))';
    const rows = JSON.parse(execFileSync('/usr/bin/python3', ['-c', read], { input: csv, encoding: 'utf8' })) as string[][];
    expect(rows[0]).toEqual(CSV_HEADER);
    expect(rows.slice(1).map((r) => r.slice(0, 6))).toEqual([
      ['TKT-1', 'Says "hello", twice', 'Ana, Ltd', 'High', 'Open', 'met'],
      [`'=HYPERLINK("http://x.test")`, 'line one\nline two\r\nthree', "'+1 555", 'P7', "'@SUM(A1)", 'Breached'],
      ["'-2+3", 'from the subject', "'\tcmd", '—', 'Closed', '—'],
    ]);
    expect(rows[1].slice(6)).toEqual(['04 Mar 2026', '—', '—']);
    expect(rows[3][8]).toBe('—');
  });

  it('names the file after the agent and the UTC day', () => {
    const now = new Date('2026-12-31T23:30:00Z');
    expect(csvFileName('Lena Park', now)).toBe('agent-Lena Park-2026-12-31.csv');
    expect(csvFileName('', now)).toBe('agent-report-2026-12-31.csv');
  });
});
