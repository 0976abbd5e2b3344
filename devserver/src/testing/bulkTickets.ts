// Many plain tickets in one organization at once, for load measurements of
// organization-wide screens. Rows reuse the organization's own statuses,
// agents, contacts and custom fields, spread over the last 90 days.
import { newId } from '../auth/crypto';
import type { Ctx } from '../context';
import { notFound } from '../http/envelope';

const MIN = 60_000;

export function addBulkTickets(ctx: Ctx, nick: string, count: number): { org_id: string; added: number } {
  const org = ctx.store.get<{ id: string; ticket_prefix: string; next_ticket_number: number }>(
    'SELECT id, ticket_prefix, next_ticket_number FROM organizations WHERE nick_name = ?',
    nick,
  );
  if (!org) throw notFound('No organization with that nickname');
  const statuses = ctx.store.all<{ id: string; system_status: number }>('SELECT id, system_status FROM ticket_statuses WHERE org_id = ? ORDER BY id', org.id);
  const agents = ctx.store.all<{ id: string }>(
    'SELECT id FROM agents WHERE org_id = ? AND status = 0 AND user_id IS NOT NULL AND participant_type = 2 ORDER BY id',
    org.id,
  );
  const contacts = ctx.store.all<{ id: string; name: string }>(
    'SELECT id, display_name AS name FROM contacts WHERE org_id = ? AND type = 0 ORDER BY id',
    org.id,
  );
  const policies = ctx.store.all<{ id: string }>('SELECT id FROM sla_policies WHERE org_id = ? ORDER BY id', org.id);
  const field = ctx.store.get<{ id: string; options: string }>(
    "SELECT id, options FROM custom_fields WHERE org_id = ? AND entity_type = 'ticket' AND field_type = 'select' ORDER BY created_at LIMIT 1",
    org.id,
  );
  const values = field ? (JSON.parse(field.options) as { value: string }[]).map((o) => o.value) : [];
  const now = ctx.clock.now();
  ctx.store.tx(() => {
    for (let i = 0; i < count; i++) {
      const status = statuses[i % statuses.length];
      const contact = contacts.length ? contacts[i % contacts.length] : null;
      // Every seventh ticket is left for anyone to pick up.
      const agent = agents.length && i % 7 !== 0 ? agents[i % agents.length].id : null;
      const created = now - ((i * 7919) % (90 * 24 * 60)) * MIN;
      const id = newId();
      ctx.store.run(
        `INSERT INTO tickets (id, org_id, ticket_number, title, description, priority, status_id, assigned_agent_id, contact_id, customer_id,
           created_by_name, sla_policy_id, first_response_at, resolved_at, created_at, updated_at, last_message_at, last_message_preview)
         VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, NULL, NULL)`,
        id,
        org.id,
        `${org.ticket_prefix}-${org.next_ticket_number + i}`,
        `Load ticket ${i + 1}`,
        i % 4,
        status.id,
        agent,
        contact?.id ?? null,
        contact?.name ?? '',
        policies.length ? policies[i % policies.length].id : null,
        i % 2 ? created + 30 * MIN : null,
        status.system_status >= 3 ? created + 600 * MIN : null,
        created,
        created,
      );
      if (field && values.length && i % 3 !== 2)
        ctx.store.run(
          "INSERT INTO custom_field_values (entity, entity_id, field_definition_id, value) VALUES ('ticket', ?, ?, ?)",
          id,
          field.id,
          values[i % values.length],
        );
    }
    ctx.store.run('UPDATE organizations SET next_ticket_number = next_ticket_number + ? WHERE id = ?', count, org.id);
  });
  return { org_id: org.id, added: count };
}
