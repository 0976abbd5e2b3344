// What the bulk ticket operations send and answer; devserver imports these so
// both sides agree on the shape and on the size of one request.

/** The most tickets one bulk request may name; the server refuses more with 422. */
export const BULK_MAX_IDS = 100;

export interface BulkAssignBody {
  ticket_ids: string[];
  /** null unassigns. */
  assigned_agent_id: string | null;
}

export interface BulkStatusBody {
  ticket_ids: string[];
  status_id: string;
}

export interface BulkItemResult {
  id: string;
  success: boolean;
  message: string;
}

export interface BulkAnswerData {
  results: BulkItemResult[];
  succeeded: number;
  failed: number;
}
