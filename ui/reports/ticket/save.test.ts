import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../bridge/testing';
import { CSV_FILE, saveFile } from './save';

let fake: FakeBridge | undefined;
afterEach(() => {
  fake?.uninstall();
  fake = undefined;
  vi.restoreAllMocks();
});

const blob = () => new Blob([new Uint8Array([0x50, 0x4b, 0x03, 0x04, 0xff])]);

describe('saving an export', () => {
  it.each([
    ['the picked path', '/home/agent/Downloads/report.xlsx', 'saved'],
    ['a cancelled dialog', null, 'cancelled'],
  ])('on the desktop hands name and bytes to the host, which answers %s', async (_, answer, outcome) => {
    fake = installFakeBridge({ 'plugin:dialog|save': () => answer });
    await expect(saveFile(blob(), 'ticket-report-all-nw-2026-12-31.xlsx')).resolves.toBe(outcome);
    expect(fake.calls).toEqual([
      {
        cmd: 'plugin:dialog|save',
        args: { defaultPath: 'ticket-report-all-nw-2026-12-31.xlsx', contents: 'UEsDBP8=', filters: [{ name: 'Excel workbook', extensions: ['xlsx'] }] },
      },
    ]);
  });

  it('offers a CSV file as a CSV file', async () => {
    fake = installFakeBridge({ 'plugin:dialog|save': () => '/home/agent/agent-Lena-2026-12-31.csv' });
    await expect(saveFile(new Blob(['a,b\n']), 'agent-Lena-2026-12-31.csv', CSV_FILE)).resolves.toBe('saved');
    expect(fake.calls[0].args).toMatchObject({
      defaultPath: 'agent-Lena-2026-12-31.csv',
      contents: 'YSxiCg==',
      filters: [{ name: 'CSV file', extensions: ['csv'] }],
    });
  });

  it('rejects with the host refusal', async () => {
    fake = installFakeBridge({
      'plugin:dialog|save': () => {
        throw 'cannot write /x: Permission denied';
      },
    });
    await expect(saveFile(blob(), 'a.xlsx')).rejects.toThrow('cannot write /x: Permission denied');
  });

  it('downloads in a browser, sending nothing to a host', async () => {
    const clicks: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push(this.download);
    });
    URL.createObjectURL = vi.fn(() => 'blob:report');
    URL.revokeObjectURL = vi.fn();
    await expect(saveFile(blob(), 'a.xlsx')).resolves.toBe('downloaded');
    expect(clicks).toEqual(['a.xlsx']);
  });
});
