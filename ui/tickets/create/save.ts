// The save of the creation form: the ticket first, then its assignment, field values,
// participants and first message, each after the one before.
import type { FieldValues } from '../../custom-fields/customField';
import { customFields, saveCustomFieldValues } from '../../custom-fields/customFieldsService';
import { answerMessage } from '../../session';
import { confirmed } from '../api';
import { uploadFiles, type UploadResult } from '../chat/upload';
import { participants } from '../detail/detailService';
import { tickets } from '../ticketsService';
import { creationBody, type CreateForm, type Person } from './form';

export interface SaveInput {
  form: CreateForm;
  files: File[];
  agents: Person[];
  requesters: Person[];
  assignee: Person | null;
  values: FieldValues;
}

/**
 * `created`: the ticket exists; `problems` names every later step that failed (empty when all
 * went through). The ticket is never created twice for one outcome, so a caller that has one
 * must not save again.
 */
export type SaveOutcome = { kind: 'created'; id: string; problems: string[] } | { kind: 'refused'; message: string };

export interface SaveHooks {
  onProgress?: (fraction: number) => void;
  upload?: typeof uploadFiles;
}

export const TOO_LARGE = 'The ticket was created, but the attachment is too large to upload.';

function uploadMessage(result: Extract<UploadResult, { status: 'error' }>): string {
  return result.tooLarge ? TOO_LARGE : `The ticket was created, but the attachment failed to upload: ${result.message}`;
}

const reasonOf = (error: unknown) => (error instanceof Error ? error.message : String(error));
const answerReason = (a: { status: number; body: unknown }) => answerMessage(a, String(a.status));

/**
 * Creates the ticket, then assigns it, stores its field values, adds the participants and posts
 * the first message. Once the ticket exists every step runs whatever the one before did, and
 * each failure is reported rather than only logged: the agent lands on a ticket that is
 * missing something and must be told what.
 */
export async function saveTicket(nick: string, input: SaveInput, hooks: SaveHooks = {}): Promise<SaveOutcome> {
  const answer = await tickets.create(nick, creationBody(input.form));
  const id = answer.value.id;
  if (!confirmed(answer) || !id) {
    console.error('API Error:', answer);
    return { kind: 'refused', message: answerMessage(answer, '') };
  }
  const problems: string[] = [];

  if (input.assignee) {
    try {
      const a = await tickets.assign(nick, id, input.assignee.key);
      if (!a.success) {
        console.error('Assign agent failed:', a);
        problems.push(`The ticket was created, but the agent was not assigned: ${answerReason(a)}`);
      }
    } catch (error) {
      console.error('Assign agent error:', error);
      problems.push(`The ticket was created, but the agent was not assigned: ${reasonOf(error)}`);
    }
  }

  const fields = await saveCustomFieldValues((values) => customFields.writeValues(nick, 'ticket', id, values), input.values, 'Ticket');
  if (!fields.saved) {
    console.error('Custom field save failed:', fields.error);
    problems.push(fields.error);
  }

  const adds = [...input.agents.map((p) => ({ type: 2, user_id: p.key })), ...input.requesters.map((p) => ({ type: 0, user_id: p.key }))];
  const refusals = await Promise.all(
    adds.map(async (body) => {
      try {
        const a = await participants.addTicketParticipant(nick, id, body);
        if (a.success) return null;
        console.error('Add participant failed', a);
        return answerReason(a);
      } catch (error) {
        console.error('Add participant failed', error);
        return reasonOf(error);
      }
    }),
  );
  const failed = refusals.filter((r): r is string => r !== null);
  if (failed.length > 0) {
    const who = failed.length === 1 ? 'a participant was' : `${failed.length} participants were`;
    problems.push(`The ticket was created, but ${who} not added: ${[...new Set(failed)].join('; ')}`);
  }

  const caption = input.form.description.trim();
  if (caption || input.files.length > 0) {
    try {
      const result = await (hooks.upload ?? uploadFiles)(nick, id, input.files, caption || 'File Attachment', { onProgress: hooks.onProgress });
      if (result.status === 'error') {
        console.error('Chat upload failed', result.message);
        problems.push(uploadMessage(result));
      }
    } catch (error) {
      console.error('Chat upload failed', error);
      problems.push(`The ticket was created, but the attachment failed to upload: ${reasonOf(error)}`);
    }
  }
  return { kind: 'created', id, problems };
}
