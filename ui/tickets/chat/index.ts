export { ChatComponent, type ChatComponentProps } from './ChatComponent';
export { uploadFiles, type UploadResult } from './upload';
export { chatService } from './chatService';
export type { ChatMessage, ChatAttachment, ChatParticipant } from './types';
export { forgetTicket } from './drafts';
