// One conversation model per shown ticket, started on mount and stopped on
// leave; the window's visibility and the network wake it up.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { chatService } from './chatService';
import { Conversation, type Connect, type ConversationState } from './conversation';
import type { ChatParticipant } from './types';
import type { PutFile } from './upload';
import { announce } from '../../shell/notifications/store';

export interface ConversationSource {
  nick: string;
  ticketId: string;
  serverUrl: string;
  token: string;
  /** Tests give a fake socket and storage puts. */
  connect?: Connect;
  putFile?: PutFile;
  /** The host screen's participant reader, shared with it. */
  participants?: () => Promise<ChatParticipant[]>;
}

export function useConversation({ nick, ticketId, serverUrl, token, connect, putFile, participants }: ConversationSource): {
  model: Conversation;
  state: ConversationState;
} {
  // The caller keys its view by ticket, so one model serves one ticket for the view's life.
  const [model] = useState(() => new Conversation({ nick, ticketId, serverUrl, token, service: chatService, connect, putFile, participants, announce }));
  const signedIn = !!token;
  useEffect(() => {
    if (!ticketId || !signedIn || !nick || !serverUrl) return;
    void model.start();
    let hidden = document.visibilityState === 'hidden';
    const onVisibility = () => {
      const nowHidden = document.visibilityState === 'hidden';
      if (hidden && !nowHidden) model.becameVisible();
      hidden = nowHidden;
    };
    const onOnline = () => model.networkChanged(true);
    const onOffline = () => model.networkChanged(false);
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('online', onOnline);
    window.addEventListener('offline', onOffline);
    return () => {
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('online', onOnline);
      window.removeEventListener('offline', onOffline);
      model.stop();
    };
  }, [model, nick, ticketId, serverUrl, signedIn]);
  const state = useSyncExternalStore(model.subscribe, model.get, model.get);
  return { model, state };
}
