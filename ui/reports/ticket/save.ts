// Hands a finished file to the user: on the desktop the host's save dialog
// (the host writes only the path picked there), in a browser a download.
import { dialogSave, isDesktop } from '../../bridge';

export type SaveOutcome = 'saved' | 'cancelled' | 'downloaded';

export interface FileKind {
  name: string;
  extensions: string[];
}

export const WORKBOOK: FileKind = { name: 'Excel workbook', extensions: ['xlsx'] };
export const CSV_FILE: FileKind = { name: 'CSV file', extensions: ['csv'] };

export async function saveFile(blob: Blob, fileName: string, kind: FileKind = WORKBOOK): Promise<SaveOutcome> {
  if (isDesktop()) {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const path = await dialogSave(fileName, bytes, kind);
    return path === null ? 'cancelled' : 'saved';
  }
  const url = URL.createObjectURL(blob);
  try {
    const a = document.createElement('a');
    a.href = url;
    a.download = fileName;
    a.rel = 'noopener';
    document.body.append(a);
    a.click();
    a.remove();
  } finally {
    // Revoked after the click has started the download.
    setTimeout(() => URL.revokeObjectURL(url), 10_000);
  }
  return 'downloaded';
}
