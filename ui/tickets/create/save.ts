// The save of the creation form: the ticket first, then its assignment, field values,
// participants and first message, each after the one before.
import type { FieldValues } from '../../customers/custom-fields/customField';
import { customFields } from '../../customers/custom-fields/customFieldsService';
import { uploadFiles, type UploadResult } from '../chat';
import { participants } from '../detail/detailService';
import { tickets } from '../ticketsService';
import { creationBody, fieldRecords, type CreateForm, type Person } from './form';

export interface SaveInput {
  form: CreateForm;
  files: File[];
  agents: Person[];
  requesters: Person[];
  assignee: Person | null;
  values: FieldValues;
}

export type SaveOutcome =
  | { kind: 'created'; id: string }
  | { kind: 'refused'; message: string }
  | { kind: 'uploadFailed'; id: string; message: string };

export interface SaveHooks {
  onProgress?: (fraction: number) => void;
  upload?: typeof uploadFiles;
}

export const TOO_LARGE = 'The ticket was created, but the attachment is too large to upload.';

function uploadMessage(result: Extract<UploadResult, { status: 'error' }>): string {
  return result.tooLarge ? TOO_LARGE : `The ticket was created, but the attachment failed to upload: ${result.message}`;
}

export async function saveTicket(nick: string, input: SaveInput, hooks: SaveHooks = {}): Promise<SaveOutcome> {
  const answer = await tickets.create(nick, creationBody(input.form));
  const data = answer.body.data as { id?: unknown } | undefined;
  const id = data?.id === undefined || data.id === null ? '' : String(data.id);
  if (!answer.ok || answer.body.success !== true || !id) {
    console.error('API Error:', answer.body);
    const m = answer.body.message;
    return { kind: 'refused', message: typeof m === 'string' ? m : '' };
  }

  if (input.assignee) {
    try {
      const a = await tickets.assign(nick, id, input.assignee.key);
      if (!a.success) console.error('Assign agent failed:', a.body);
    } catch (error) {
      console.error('Assign agent error:', error);
    }
  }

  const records = fieldRecords(input.values);
  if (records.length > 0) await customFields.writeValues(nick, 'ticket', id, records);

  const adds = [
    ...input.agents.map((p) => ({ type: 2, user_id: p.key })),
    ...input.requesters.map((p) => ({ type: 0, user_id: p.key })),
  ];
  await Promise.all(
    adds.map(async (body) => {
      try {
        const a = await participants.addTicketParticipant(nick, id, body);
        if (!a.success) console.error('Add participant failed', a.body);
      } catch (error) {
        console.error('Add participant failed', error);
      }
    }),
  );

  const caption = input.form.description.trim();
  if (caption || input.files.length > 0) {
    const result = await (hooks.upload ?? uploadFiles)(nick, id, input.files, caption || 'File Attachment', { onProgress: hooks.onProgress });
    if (result.status === 'error') {
      console.error('Chat upload failed', result.message);
      return { kind: 'uploadFailed', id, message: uploadMessage(result) };
    }
  }
  return { kind: 'created', id };
}
