import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { readReportTickets } from './model';
import { buildSheet, workbookBlob } from './sheet';

const dir = mkdtempSync(join(tmpdir(), 'report-sheet-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

// An independent reader: Debian's openpyxl (under Debian's own interpreter, not
// whatever python3 comes first on PATH), which reports each cell's stored type.
const PYTHON = '/usr/bin/python3';
const READER = `
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
def cell(c):
    v = c.value
    kind = 'date' if c.is_date else type(v).__name__
    return [v.isoformat() if c.is_date and v is not None else v, kind, c.data_type, c.number_format]
print(json.dumps({
  'sheets': wb.sheetnames,
  'rows': [[cell(c) for c in row] for row in ws.iter_rows()],
  'widths': {k: d.width for k, d in ws.column_dimensions.items()},
}))
`;

async function readBack(blob: Blob) {
  const file = join(dir, `book-${Math.random().toString(36).slice(2)}.xlsx`);
  writeFileSync(file, new Uint8Array(await blob.arrayBuffer()));
  return JSON.parse(execFileSync(PYTHON, ['-W', 'ignore', '-c', READER, file], { encoding: 'utf8' })) as {
    sheets: string[];
    rows: [unknown, string, string, string][][];
    widths: Record<string, number>;
  };
}

const tickets = readReportTickets([
  {
    id: '1',
    ticket_number: 'NW-1',
    title: '=1+1',
    ticket_status_name: 'Open',
    priority: 3,
    assigned_agent_name: 'Lena Fischer',
    contact_name: 'Ada',
    created_at: '2026-03-04T10:00:00',
    sla_policy_breached: true,
    sla_response_status: 'breached',
    sla_resolution_status: 'running',
    sla_response_elapsed_minutes: 130,
    sla_response_target_minutes: 60,
    custom_field_values: [
      { field_label: ' Product Area ', display_value: 'Billing' },
      { field_label: 'Order Reference', display_value: '+44 ref' },
    ],
  },
  {
    id: '2',
    ticket_number: 'NW-2',
    title: '@cmd',
    ticket_status_name: 'Closed',
    priority: 9,
    customer_name: 'Acme',
    custom_field_values: [{ field_label: 'Product Area', display_value: '-5' }],
  },
]);

describe('the exported workbook', () => {
  it('holds one typed row per ticket, in list order, under the tab sheet name', async () => {
    const book = await readBack(await workbookBlob(buildSheet(tickets, 'sla_breached')));
    expect(book.sheets).toEqual(['SLA Breached']);
    const [header, first, second] = book.rows;
    expect(header.map((c) => c[0])).toEqual([
      'Ticket Number',
      'Title',
      'Status',
      'Priority',
      'Agent',
      'Contact / Customer',
      'Created Date',
      'State',
      'SLA Breached',
      'Response Status',
      'Resolution Status',
      'Response Elapsed',
      'Response Target',
      'Resolution Elapsed',
      'Resolution Target',
      'Order Reference',
      'Product Area',
    ]);
    expect(book.rows).toHaveLength(3);
    const values = (row: typeof first) => row.map((c) => c[0] ?? '');
    expect(values(first)).toEqual([
      'NW-1',
      '=1+1',
      'Open',
      'Urgent',
      'Lena Fischer',
      'Ada',
      '2026-03-04T00:00:00',
      'Pending',
      'Yes',
      'breached',
      'running',
      130,
      60,
      '',
      '',
      '+44 ref',
      'Billing',
    ]);
    expect(values(second)).toEqual(['NW-2', '@cmd', 'Closed', 'Unknown', 'Unassigned', 'Acme', '—', 'Closed', 'No', '', '', '', '', '', '', '', '-5']);
    // Text that looks like a formula stays text; dates are dates; minutes are numbers shown with "m".
    expect(first[1].slice(1, 3)).toEqual(['str', 's']);
    expect(second[1].slice(1, 3)).toEqual(['str', 's']);
    expect(second[16].slice(1, 3)).toEqual(['str', 's']);
    expect(first[6][1]).toBe('date');
    expect(first[11].slice(1, 4)).toEqual(['int', 'n', '0"m"']);
  });

  it('sizes each column to its longest text plus two, at most fifty', async () => {
    const long = readReportTickets([{ id: '3', title: 'x'.repeat(80), ticket_number: 'NW-3', ticket_status_name: 'Open' }]);
    const sheet = buildSheet(long, 'all');
    expect(sheet.name).toBe('All Tickets');
    expect(sheet.widths.slice(0, 4)).toEqual(['Ticket Number'.length + 2, 50, 'Status'.length + 2, 'Priority'.length + 2]);
    const book = await readBack(await workbookBlob(sheet));
    expect(book.widths.B).toBeCloseTo(50, 0);
  });
});
