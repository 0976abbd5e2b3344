// Which agents have something unread on which tickets, kept as one row per ticket and agent so
// the Unread list, the counts and the dashboard look the caller's set up instead of testing the
// messages and read mark of every ticket. Triggers keep it in the same statement as every write
// it depends on: messages, read marks and the organization's agents.

/** Whether agent `agent` (an SQL expression) has a message on ticket t it has not read: neither its own nor older than its read mark. */
export function unreadBy(agent: string): string {
  return `EXISTS (SELECT 1 FROM messages m WHERE m.ticket_id = t.id
  AND m.created_at > COALESCE((SELECT r.last_read_at FROM ticket_reads r WHERE r.ticket_id = t.id AND r.agent_id = ${agent}), 0)
  AND (m.sender_agent_id IS NULL OR m.sender_agent_id <> ${agent}))`;
}

/** Rewrites the rows of the tickets and agents `where` selects (aliases t and a; may name NEW and OLD in a trigger). */
function refreshUnread(where: string): string {
  const pairs = `SELECT a.id, t.id FROM tickets t JOIN agents a ON a.org_id = t.org_id WHERE (${where})`;
  return `DELETE FROM ticket_unread WHERE (agent_id, ticket_id) IN (${pairs});
    INSERT INTO ticket_unread (agent_id, ticket_id) ${pairs} AND ${unreadBy('a.id')}`;
}

export const UNREAD_MIGRATION = `
  CREATE TABLE ticket_unread (
    agent_id TEXT NOT NULL REFERENCES agents(id) ON DELETE CASCADE,
    ticket_id TEXT NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
    PRIMARY KEY (agent_id, ticket_id)
  ) WITHOUT ROWID;
  CREATE INDEX ticket_unread_ticket ON ticket_unread(ticket_id);
  -- A new message can only add to what is unread: for everyone but its sender, unless read past it.
  CREATE TRIGGER ticket_unread_message_added AFTER INSERT ON messages BEGIN
    INSERT INTO ticket_unread (agent_id, ticket_id)
      SELECT a.id, t.id FROM tickets t JOIN agents a ON a.org_id = t.org_id
       WHERE t.id = NEW.ticket_id AND (NEW.sender_agent_id IS NULL OR a.id <> NEW.sender_agent_id)
         AND NEW.created_at > COALESCE((SELECT r.last_read_at FROM ticket_reads r WHERE r.ticket_id = t.id AND r.agent_id = a.id), 0)
         AND NOT EXISTS (SELECT 1 FROM ticket_unread u WHERE u.agent_id = a.id AND u.ticket_id = t.id);
  END;
  CREATE TRIGGER ticket_unread_message_changed AFTER UPDATE OF ticket_id, created_at, sender_agent_id ON messages BEGIN
    ${refreshUnread('t.id IN (OLD.ticket_id, NEW.ticket_id)')};
  END;
  CREATE TRIGGER ticket_unread_message_removed AFTER DELETE ON messages BEGIN
    ${refreshUnread('t.id = OLD.ticket_id')};
  END;
  CREATE TRIGGER ticket_unread_read_added AFTER INSERT ON ticket_reads BEGIN
    ${refreshUnread('t.id = NEW.ticket_id AND a.id = NEW.agent_id')};
  END;
  CREATE TRIGGER ticket_unread_read_changed AFTER UPDATE ON ticket_reads BEGIN
    ${refreshUnread('(t.id = NEW.ticket_id AND a.id = NEW.agent_id) OR (t.id = OLD.ticket_id AND a.id = OLD.agent_id)')};
  END;
  CREATE TRIGGER ticket_unread_read_removed AFTER DELETE ON ticket_reads BEGIN
    ${refreshUnread('t.id = OLD.ticket_id AND a.id = OLD.agent_id')};
  END;
  CREATE TRIGGER ticket_unread_agent_added AFTER INSERT ON agents BEGIN
    ${refreshUnread('a.id = NEW.id')};
  END;
  CREATE TRIGGER ticket_unread_agent_moved AFTER UPDATE OF org_id ON agents WHEN NEW.org_id IS NOT OLD.org_id BEGIN
    DELETE FROM ticket_unread WHERE agent_id = NEW.id;
    ${refreshUnread('a.id = NEW.id')};
  END;
  INSERT INTO ticket_unread (agent_id, ticket_id) SELECT a.id, t.id FROM tickets t JOIN agents a ON a.org_id = t.org_id WHERE ${unreadBy('a.id')};
`;
