// What the user was typing in a ticket's composer: text, mode and quote, kept
// per user, organization and ticket in local storage until sent.
import type { Quote } from './compose';
import { outboxKey, storageOwner } from './outbox';
import { outboxFiles, ticketFilesPrefix } from './outboxFiles';

export type ComposerMode = 'reply' | 'note';

export interface Draft {
  text: string;
  mode: ComposerMode;
  quote: (Quote & { id?: string }) | null;
}

const PREFIX = 'desk:draft:';
export const draftKey = (nick: string, ticketId: string, owner = storageOwner()) => `${PREFIX}${owner}:${nick}:${ticketId}`;

const str = (v: unknown) => (typeof v === 'string' ? v : undefined);

export function loadDraft(storage: Storage, nick: string, ticketId: string): Draft | null {
  try {
    const d = JSON.parse(storage.getItem(draftKey(nick, ticketId)) ?? 'null') as Record<string, unknown> | null;
    if (typeof d !== 'object' || d === null) return null;
    const q = d.quote as Record<string, unknown> | null | undefined;
    return {
      text: str(d.text) ?? '',
      mode: d.mode === 'note' ? 'note' : 'reply',
      quote: q && typeof q === 'object' ? { id: str(q.id), senderName: str(q.senderName), content: str(q.content) } : null,
    };
  } catch {
    return null;
  }
}

/** Stores the draft; one without text or quote is removed (the mode alone is not worth keeping). */
export function saveDraft(storage: Storage, nick: string, ticketId: string, draft: Draft): void {
  try {
    if (draft.text === '' && !draft.quote) storage.removeItem(draftKey(nick, ticketId));
    else storage.setItem(draftKey(nick, ticketId), JSON.stringify(draft));
  } catch (e) {
    console.error('Draft could not be stored', e);
  }
}

export function clearDraft(storage: Storage, nick: string, ticketId: string): void {
  try {
    storage.removeItem(draftKey(nick, ticketId));
  } catch {
    // nothing stored, nothing to clear
  }
}

/** A ticket that no longer exists takes its draft and unsent messages with it. */
export function forgetTicket(storage: Storage, nick: string, ticketId: string): void {
  clearDraft(storage, nick, ticketId);
  try {
    storage.removeItem(outboxKey(nick, ticketId));
  } catch {
    // nothing stored
  }
  outboxFiles()
    .removeAll(ticketFilesPrefix(nick, ticketId))
    .catch((e: unknown) => console.error('Unsent files could not be removed', e));
}
