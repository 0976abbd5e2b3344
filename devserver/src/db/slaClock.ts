// The SLA clocks as SQL, and the instants kept from them on each ticket. A ticket's clock either runs
// (its elapsed time grows with the wall clock, so it is stored as the instant it reaches its
// target) or stands still (answered, resolved or waiting for the customer: stored as the time
// left, negative once over). "Breached now" and "due within" are then comparisons against @now,
// and the facts change only when the ticket, its status history, its policy or a status
// definition does: triggers keep them in the same statement as those writes.

/** System state whose time the clocks leave out. */
export const WAITING_FOR_CUSTOMER = 2;

/**
 * Milliseconds ticket t spent waiting for the customer before `end` (an SQL expression).
 * With `everyTicket`, the set of tickets that ever waited is built once per statement first,
 * so a pass over many tickets sums only for those; a statement about one ticket skips that.
 */
function waitingBefore(end: string, now: string, everyTicket: boolean): string {
  const next = `(SELECT MIN(h2.changed_at) FROM status_history h2 WHERE h2.ticket_id = h.ticket_id
    AND (h2.changed_at > h.changed_at OR (h2.changed_at = h.changed_at AND h2.rowid > h.rowid)))`;
  const sum = `COALESCE((SELECT SUM(MAX(0, MIN(COALESCE(${next}, ${now}), ${end}) - h.changed_at))
    FROM status_history h JOIN ticket_statuses hs ON hs.id = h.status_id
    WHERE h.ticket_id = t.id AND hs.system_status = ${WAITING_FOR_CUSTOMER} AND h.changed_at < ${end}), 0)`;
  if (!everyTicket) return sum;
  // Most tickets never waited: the set of those that did is built once per statement, so the
  // sum runs only for them.
  return `CASE WHEN t.id IN (SELECT w.ticket_id FROM ticket_statuses ws JOIN status_history w ON w.status_id = ws.id
      WHERE ws.system_status = ${WAITING_FOR_CUSTOMER})
    THEN ${sum}
    ELSE 0 END`;
}

/** Running time of each clock at `now` in milliseconds, waiting time left out (aliases t and s). */
export function slaElapsedAt(now: string, everyTicket = true) {
  const responseEnd = `COALESCE(t.first_response_at, CASE WHEN s.system_status >= 3 THEN COALESCE(t.resolved_at, ${now}) ELSE ${now} END)`;
  const resolutionEnd = `COALESCE(t.resolved_at, ${now})`;
  return {
    response: `(${responseEnd} - t.created_at - ${waitingBefore(responseEnd, now, everyTicket)})`,
    resolution: `(${resolutionEnd} - t.created_at - ${waitingBefore(resolutionEnd, now, everyTicket)})`,
  };
}

/** Rewrites the stored instants of the tickets `where` selects (alias t; may name NEW and OLD in a trigger). */
function refreshFacts(where: string): string {
  // Every instant the clocks read lies at or before `ref`, so past it each clock either grows
  // one for one with time or stands still: comparing `ref` with one millisecond later tells which.
  // (The LIMIT keeps the inner select from being folded into the outer one, which would work
  // `ref` out again at every place the clocks name it.)
  const at = slaElapsedAt('t.ref', false);
  const later = slaElapsedAt('(t.ref + 1)', false);
  const ref = `MAX(t.created_at, COALESCE(t.first_response_at, 0), COALESCE(t.resolved_at, 0),
    COALESCE((SELECT MAX(hr.changed_at) FROM status_history hr WHERE hr.ticket_id = t.id), 0))`;
  const clock = (target: string, now: string, next: string) => ({
    due: `CASE WHEN ${target} IS NOT NULL AND ${next} > ${now} THEN x.ref - ${now} + ${target} * 60000 END`,
    left: `CASE WHEN ${target} IS NOT NULL AND ${next} <= ${now} THEN ${target} * 60000 - ${now} END`,
  });
  const response = clock('x.rt', 'x.r0', 'x.r1');
  const resolution = clock('x.st', 'x.s0', 'x.s1');
  return `UPDATE tickets SET sla_response_due_at = ${response.due}, sla_response_left_ms = ${response.left},
      sla_resolution_due_at = ${resolution.due}, sla_resolution_left_ms = ${resolution.left}
    FROM (
      SELECT t.id, t.ref, p.response_time AS rt, p.resolution_time AS st,
        ${at.response} AS r0, ${later.response} AS r1, ${at.resolution} AS s0, ${later.resolution} AS s1
      FROM (SELECT t.id, t.status_id, t.sla_policy_id, t.created_at, t.first_response_at, t.resolved_at, ${ref} AS ref
              FROM tickets t WHERE (${where}) LIMIT -1) t
      JOIN ticket_statuses s ON s.id = t.status_id LEFT JOIN sla_policies p ON p.id = t.sla_policy_id) x
    WHERE tickets.id = x.id`;
}

/** How far each clock is past its target at @now in milliseconds (negative before it), from the stored instants. */
export const SLA_OVER_SQL = {
  response: '(CASE WHEN t.sla_response_due_at IS NOT NULL THEN @now - t.sla_response_due_at ELSE -t.sla_response_left_ms END)',
  resolution: '(CASE WHEN t.sla_resolution_due_at IS NOT NULL THEN @now - t.sla_resolution_due_at ELSE -t.sla_resolution_left_ms END)',
} as const;

/** The stored instants, the triggers that keep them, and their first filling. */
/** The tickets whose clock the SLA watch looks at: unresolved, and for the response clock unanswered. */
export const WATCHED = {
  response: 'resolved_at IS NULL AND first_response_at IS NULL',
  resolution: 'resolved_at IS NULL',
} as const;

// The watch reads its ranges from indexes of the watched tickets alone.
// The covering index of the counts gains the instants, and the ticket number that orders the
// dashboard's worst breaches.
export const SLA_FACTS_MIGRATION = `
  ALTER TABLE tickets ADD COLUMN sla_response_due_at INTEGER;
  ALTER TABLE tickets ADD COLUMN sla_response_left_ms INTEGER;
  ALTER TABLE tickets ADD COLUMN sla_resolution_due_at INTEGER;
  ALTER TABLE tickets ADD COLUMN sla_resolution_left_ms INTEGER;
  DROP INDEX tickets_org_conditions;
  CREATE INDEX tickets_org_conditions ON tickets(org_id, assigned_agent_id, status_id, priority, sla_policy_id, created_at,
    first_response_at, resolved_at, last_message_at, updated_at, id,
    sla_response_due_at, sla_response_left_ms, sla_resolution_due_at, sla_resolution_left_ms, ticket_number);
  CREATE INDEX tickets_sla_response_due ON tickets(sla_response_due_at, id) WHERE ${WATCHED.response};
  CREATE INDEX tickets_sla_response_left ON tickets(sla_response_left_ms, id) WHERE ${WATCHED.response};
  CREATE INDEX tickets_sla_resolution_due ON tickets(sla_resolution_due_at, id) WHERE ${WATCHED.resolution};
  CREATE INDEX tickets_sla_resolution_left ON tickets(sla_resolution_left_ms, id) WHERE ${WATCHED.resolution};
  CREATE TRIGGER tickets_sla_added AFTER INSERT ON tickets BEGIN
    ${refreshFacts('t.id = NEW.id')};
  END;
  CREATE TRIGGER tickets_sla_changed AFTER UPDATE OF status_id, sla_policy_id, first_response_at, resolved_at, created_at ON tickets
    WHEN NEW.status_id IS NOT OLD.status_id OR NEW.sla_policy_id IS NOT OLD.sla_policy_id OR NEW.first_response_at IS NOT OLD.first_response_at
      OR NEW.resolved_at IS NOT OLD.resolved_at OR NEW.created_at IS NOT OLD.created_at
  BEGIN
    ${refreshFacts('t.id = NEW.id')};
  END;
  CREATE TRIGGER tickets_sla_history_added AFTER INSERT ON status_history BEGIN
    ${refreshFacts('t.id = NEW.ticket_id')};
  END;
  CREATE TRIGGER tickets_sla_history_changed AFTER UPDATE ON status_history BEGIN
    ${refreshFacts('t.id IN (OLD.ticket_id, NEW.ticket_id)')};
  END;
  CREATE TRIGGER tickets_sla_history_removed AFTER DELETE ON status_history BEGIN
    ${refreshFacts('t.id = OLD.ticket_id')};
  END;
  CREATE TRIGGER tickets_sla_policy_changed AFTER UPDATE OF response_time, resolution_time ON sla_policies
    WHEN NEW.response_time IS NOT OLD.response_time OR NEW.resolution_time IS NOT OLD.resolution_time
  BEGIN
    ${refreshFacts('t.sla_policy_id = NEW.id')};
  END;
  CREATE TRIGGER tickets_sla_policy_removed AFTER DELETE ON sla_policies BEGIN
    ${refreshFacts('t.sla_policy_id = OLD.id')};
  END;
  CREATE TRIGGER tickets_sla_status_changed AFTER UPDATE OF system_status ON ticket_statuses WHEN NEW.system_status IS NOT OLD.system_status BEGIN
    ${refreshFacts('t.org_id = NEW.org_id AND (t.status_id = NEW.id OR t.id IN (SELECT ticket_id FROM status_history WHERE status_id = NEW.id))')};
  END;
  CREATE TRIGGER tickets_sla_status_removed AFTER DELETE ON ticket_statuses BEGIN
    ${refreshFacts('t.id IN (SELECT ticket_id FROM status_history WHERE status_id = OLD.id)')};
  END;
  ${refreshFacts('1 = 1')};
`;
