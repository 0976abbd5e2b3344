import type { ReadAnswer, RequestOptions, TenantAnswer } from '../session';

/** A ticket as the contact view lists it. */
export interface TicketSummary {
  id: string;
  ticket_number?: string;
  title?: string;
  description?: string;
  priority?: number;
  ticket_status_name?: string;
  created_at?: string;
}

/** A workspace ticket status, as the new-ticket dialog offers it. */
export interface StatusChoice {
  id: string;
  name: string;
}

/**
 * What the contact and organization views need of tickets. The tickets feature supplies it where
 * the screen is put on its route, so this folder never imports that one (which imports this one).
 */
export interface ContactTickets {
  /** The record's tickets; `fromOrganization` lists those of a customer organization. */
  list(nick: string, id: string, fromOrganization: boolean, limit: number, opts?: RequestOptions): Promise<ReadAnswer<TicketSummary[]>>;
  /** The first page of the workspace's ticket statuses. */
  statuses(nick: string, limit: number, opts?: RequestOptions): Promise<ReadAnswer<StatusChoice[]>>;
  /** Creates a ticket for the viewed record. */
  create(nick: string, id: string, fromOrganization: boolean, body: Record<string, unknown>): Promise<TenantAnswer>;
}
