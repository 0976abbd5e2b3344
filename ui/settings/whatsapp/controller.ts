// The WhatsApp screen's state and requests, apart from React so that the
// polling rules (every 5 s while visible, never two loads at once) run under
// fake timers in tests.
import { askConfirm } from '../../shell/confirm';
import { showToast } from '../../shell/notifications/centre';
import {
  configurationComplete,
  failureText,
  pointsHere,
  statusFailureText,
  subscribeFailureText,
  whatsappWebhook,
  type IncomingMessage,
  type WebhookStatus,
} from './whatsapp';

export const POLL_MS = 5000;
export const EVENTS_LIMIT = 20;

export interface WhatsAppState {
  status: WebhookStatus | null;
  statusLoading: boolean;
  statusError: string | null;
  messages: IncomingMessage[];
  messagesLoading: boolean;
  messagesError: string | null;
  lastChecked: Date | null;
  subscribing: boolean;
}

const initial: WhatsAppState = {
  status: null,
  statusLoading: false,
  statusError: null,
  messages: [],
  messagesLoading: false,
  messagesError: null,
  lastChecked: null,
  subscribing: false,
};

export interface Environment {
  hidden(): boolean;
  confirm: typeof askConfirm;
  toast: typeof showToast;
  api: typeof whatsappWebhook;
  now(): Date;
}

const browser: Environment = {
  hidden: () => document.visibilityState === 'hidden',
  confirm: askConfirm,
  toast: showToast,
  api: whatsappWebhook,
  now: () => new Date(),
};

export class WhatsAppController {
  private state: WhatsAppState = initial;
  private listeners = new Set<() => void>();
  private abort = new AbortController();
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(
    private readonly nick: string,
    private readonly env: Environment = browser,
  ) {}

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  snapshot = (): WhatsAppState => this.state;

  private set(patch: Partial<WhatsAppState>): void {
    if (this.abort.signal.aborted) return;
    this.state = { ...this.state, ...patch };
    for (const fn of this.listeners) fn();
  }

  start(): void {
    void this.loadStatus();
    void this.loadMessages();
    // A hidden window polls nothing; once visible again the next tick is at most 5 s away.
    this.timer = setInterval(() => {
      if (!this.env.hidden()) void this.loadMessages();
    }, POLL_MS);
  }

  stop(): void {
    this.abort.abort();
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  async loadStatus(): Promise<void> {
    if (this.state.statusLoading) return;
    this.set({ statusLoading: true });
    try {
      const a = await this.env.api.status(this.nick, { signal: this.abort.signal });
      if (a.ok && a.data) this.set({ status: a.data, statusError: null, statusLoading: false });
      else this.set({ statusError: statusFailureText(a), statusLoading: false });
    } catch {
      // aborted: the screen is gone
    }
  }

  /** One load at a time: a tick while the previous load runs is skipped. */
  async loadMessages(): Promise<void> {
    if (this.state.messagesLoading) return;
    this.set({ messagesLoading: true });
    try {
      const a = await this.env.api.events(this.nick, EVENTS_LIMIT, { signal: this.abort.signal });
      if (a.ok && Array.isArray(a.data)) this.set({ messages: a.data, messagesError: null, messagesLoading: false, lastChecked: this.env.now() });
      else this.set({ messagesError: failureText(a), messagesLoading: false });
    } catch {
      // aborted
    }
  }

  canSubscribe(): boolean {
    const s = this.state;
    return !s.subscribing && s.statusError === null && configurationComplete(s.status);
  }

  async subscribeWebhook(): Promise<void> {
    if (!this.canSubscribe()) return;
    const settings = this.state.status!.settings;
    const confirmed = await this.env.confirm(
      `Meta will send every WhatsApp message for business account ${settings.business_account_id} to ${settings.callback_url}. This applies to every workspace on that account.`,
      { title: 'Subscribe the WhatsApp webhook?', confirmText: 'Subscribe' },
    );
    if (!confirmed) return;
    this.set({ subscribing: true });
    try {
      const a = await this.env.api.subscribe(this.nick, { signal: this.abort.signal });
      if (!a.ok) {
        this.set({ subscribing: false });
        this.env.toast('Could not subscribe the webhook', 'error', undefined, subscribeFailureText(a));
        return;
      }
      const next = a.data ?? this.state.status;
      this.set({ subscribing: false, status: next });
      this.env.toast('Webhook subscribed', 'success', undefined, `Meta now delivers to ${next?.settings.callback_url ?? settings.callback_url}.`);
    } catch {
      // aborted
    }
  }
}

/** The subscribe button's text. */
export function subscribeLabel(s: WhatsAppState): string {
  if (s.subscribing) return 'Subscribing…';
  return pointsHere(s.status) ? 'Subscribe again' : 'Subscribe';
}

/** The hint beside the subscribe button: what subscribing does, or the first reason it can't be done. */
export function subscribeHint(s: WhatsAppState): string {
  if (s.subscribing) return 'Subscribing…';
  if (s.statusLoading && !s.status) return 'Checking the server configuration…';
  if (s.statusError) return s.statusError;
  if (s.status && s.status.settings.problems.length > 0) return 'Fix the server configuration listed above, restart the backend, then refresh.';
  if (!s.status) return 'The webhook status has not loaded yet.';
  return "You will be asked to confirm. The server first checks the URL answers Meta's verification with its token, then asks Meta to deliver there.";
}
