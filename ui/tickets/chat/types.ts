// The conversation's records as the tenant server sends them.

export interface ChatAttachment {
  file_url: string;
  file_name: string;
  mime_type?: string;
  /** 2 audio, 3 image, 4 video, anything else a document. */
  file_type?: number;
}

export interface ChatMessage {
  id?: string;
  sender_id?: string;
  sender_name?: string;
  content?: string;
  /** 1 an ordinary message, 5 a system message. */
  type?: number;
  /** 1 an internal note. */
  view_type?: number;
  created_at?: string;
  is_edited?: boolean;
  attachments?: ChatAttachment[];
  /** The sender's own id for the message, echoed back so its outbox entry is confirmed. */
  client_id?: string;
}

export interface ChatParticipant {
  id?: string;
  user_id?: string;
  user_name?: string;
  user_email?: string;
  email?: string;
  last_read_at?: string | null;
}

export const SYSTEM_MESSAGE = 5;
export const NOTE_VIEW = 1;

/** Largest file: 500 MB. */
export const MAX_FILE_BYTES = 524_288_000;
export const MAX_FILE_MB = 500;
/** Largest text message, in bytes of UTF-8. */
export const MAX_TEXT_BYTES = 16384;
export const PAGE_SIZE = 50;
export const FILE_ACCEPT = 'image/*,video/*,audio/*,.pdf,.doc,.docx,.zip,.rar,.7z';
