// Ticket settings, one record per organization: the self-assign prompt, the
// status set when an agent takes a ticket, and the agents added to every new
// ticket. Updates are partial: only the members present change.
import type { Ctx } from '../context';
import { badRequest, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { arrayOf, bool, nullable, opt, uuid, validateBody } from '../http/validate';
import { caller, type Caller } from './caller';

interface SettingsRow {
  show_open_confirmation: number;
  assign_status_id: string | null;
  auto_participant_ids: string;
}

export interface TicketSettings {
  show_open_confirmation: boolean;
  assign_status_id: string | null;
  auto_participant_ids: string[];
}

const MAX_PARTICIPANTS = 200;

function parseIds(text: string): string[] {
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

/** User ids of the organization's active agents who have an account. */
function agentUserIds(ctx: Ctx, orgId: string): Set<string> {
  return new Set(
    ctx.store.all<{ user_id: string }>('SELECT user_id FROM agents WHERE org_id = ? AND status = 0 AND user_id IS NOT NULL', orgId).map((r) => r.user_id),
  );
}

/** The organization's settings; defaults when it has never saved any. Agents who left are dropped from the list. */
export function ticketSettingsOf(ctx: Ctx, orgId: string): TicketSettings {
  const row = ctx.store.get<SettingsRow>('SELECT show_open_confirmation, assign_status_id, auto_participant_ids FROM ticket_settings WHERE org_id = ?', orgId);
  if (!row) return { show_open_confirmation: true, assign_status_id: null, auto_participant_ids: [] };
  const members = agentUserIds(ctx, orgId);
  return {
    show_open_confirmation: row.show_open_confirmation === 1,
    assign_status_id: row.assign_status_id,
    auto_participant_ids: parseIds(row.auto_participant_ids).filter((id) => members.has(id)),
  };
}

const body = {
  show_open_confirmation: opt(bool()),
  assign_status_id: nullable(uuid()),
  auto_participant_ids: opt(arrayOf(uuid(), { max: MAX_PARTICIPANTS })),
};

export function registerTicketSettings(ctx: Ctx, r: Router, tenant: number): void {
  const reader = (req: Request): Caller => {
    const c = caller(ctx, tenant, req);
    // The ticket detail reads them too; either permission will do.
    if (!c.can('organization', 'read')) c.need('ticket', 'read');
    return c;
  };

  r.get('/api/ticket-settings', (req) => ok(ticketSettingsOf(ctx, reader(req).org.id), 'Ticket settings'));

  r.put('/api/ticket-settings', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('organization', 'update');
    const b = validateBody(req.json(), body);
    if (b.show_open_confirmation === undefined && b.assign_status_id === undefined && b.auto_participant_ids === undefined)
      throw badRequest('Nothing to change: send show_open_confirmation, assign_status_id or auto_participant_ids');
    if (b.assign_status_id && !ctx.store.get('SELECT 1 FROM ticket_statuses WHERE id = ? AND org_id = ?', b.assign_status_id, c.org.id))
      throw badRequest('Invalid request: assign_status_id is not a ticket status of this organization', {
        fields: { assign_status_id: 'Unknown ticket status' },
      });
    let participants: string[] | undefined;
    if (b.auto_participant_ids) {
      const members = agentUserIds(ctx, c.org.id);
      const unknown = b.auto_participant_ids.filter((id) => !members.has(id));
      if (unknown.length > 0)
        throw badRequest(`Invalid request: not agents of this organization: ${unknown.join(', ')}`, { fields: { auto_participant_ids: 'Unknown agent' } });
      participants = [...new Set(b.auto_participant_ids)];
    }

    const now = ctx.clock.now();
    const current = ticketSettingsOf(ctx, c.org.id);
    const next: TicketSettings = {
      show_open_confirmation: b.show_open_confirmation ?? current.show_open_confirmation,
      assign_status_id: b.assign_status_id === undefined ? current.assign_status_id : b.assign_status_id,
      auto_participant_ids: participants ?? current.auto_participant_ids,
    };
    ctx.store.run(
      `INSERT INTO ticket_settings (org_id, show_open_confirmation, assign_status_id, auto_participant_ids, updated_at) VALUES (?, ?, ?, ?, ?)
       ON CONFLICT(org_id) DO UPDATE SET show_open_confirmation = excluded.show_open_confirmation, assign_status_id = excluded.assign_status_id,
         auto_participant_ids = excluded.auto_participant_ids, updated_at = excluded.updated_at`,
      c.org.id,
      next.show_open_confirmation ? 1 : 0,
      next.assign_status_id,
      JSON.stringify(next.auto_participant_ids),
      now,
    );
    return ok(ticketSettingsOf(ctx, c.org.id), 'Ticket settings updated');
  });
}
