// The participants report's answer on the wire; devserver builds the same shape.

export interface ParticipationRow {
  ticket_number: string;
  ticket_title: string;
  /** 0 to 2 open, 3 pending, 4 closed. */
  system_status: number | null;
  ticket_status: string;
  user_id: string;
  user_name: string;
  user_email: string;
  /** 2 agent, 0 requester. */
  type: number;
  type_name: string;
  joined_at: string | null;
  last_read_at: string | null;
}

export interface ParticipantSummary {
  user_id: string;
  user_name: string;
  user_email: string;
  type: number;
  type_name: string;
  open_count: number;
  pending_count: number;
  closed_count: number;
  ticket_count: number;
}

export interface TicketBreakdown {
  ticket_number: string;
  ticket_title: string;
  agent_count: number;
  requester_count: number;
  total_count: number;
}

/** The `data` member of the participants report answer. */
export interface ParticipantReportRecord {
  total: number;
  active: number;
  agent_count: number;
  requester_count: number;
  ticket_rows: ParticipationRow[];
  ticket_total: number;
  total_pages: number;
  user_history: ParticipantSummary[];
  breakdown: TicketBreakdown[];
}
