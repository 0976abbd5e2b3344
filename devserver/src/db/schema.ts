// Schema and migrations. Each migration runs once, in order; the database's
// user_version records how many have been applied.
import type { Database } from 'better-sqlite3';
import { SLA_FACTS_MIGRATION } from './slaClock';
import { UNREAD_MIGRATION } from './unread';

const MIGRATIONS: string[] = [
  `
  CREATE TABLE users (
    id TEXT PRIMARY KEY,
    username TEXT NOT NULL UNIQUE COLLATE NOCASE,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    first_name TEXT NOT NULL DEFAULT '',
    last_name TEXT NOT NULL DEFAULT '',
    password_hash TEXT,
    verified INTEGER NOT NULL DEFAULT 0,
    role TEXT NOT NULL DEFAULT 'user',
    phone TEXT NOT NULL DEFAULT '',
    country_id TEXT,
    avatar BLOB,
    avatar_type TEXT,
    avatar_version INTEGER NOT NULL DEFAULT 0,
    token_generation INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
  );
  CREATE TABLE token_families (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    client_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    revoked_at INTEGER,
    revoked_reason TEXT
  );
  CREATE TABLE refresh_tokens (
    token_hash TEXT PRIMARY KEY,
    family_id TEXT NOT NULL REFERENCES token_families(id) ON DELETE CASCADE,
    status TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
  );
  CREATE INDEX refresh_tokens_family ON refresh_tokens(family_id);
  CREATE TABLE auth_codes (
    code_hash TEXT PRIMARY KEY,
    client_id TEXT NOT NULL,
    redirect_uri TEXT NOT NULL,
    code_challenge TEXT NOT NULL,
    scope TEXT NOT NULL,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    used_at INTEGER,
    family_id TEXT
  );
  CREATE TABLE otps (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    purpose TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    used_at INTEGER
  );
  CREATE INDEX otps_user ON otps(user_id, purpose);
  CREATE TABLE mailbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    to_email TEXT NOT NULL,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    created_at INTEGER NOT NULL
  );
  CREATE TABLE countries (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    iso TEXT NOT NULL,
    phone_number_code TEXT NOT NULL,
    phone_digit_count INTEGER NOT NULL,
    region_type TEXT NOT NULL
  );
  CREATE TABLE account_attributes (
    id TEXT PRIMARY KEY,
    attribute_type INTEGER NOT NULL,
    name TEXT NOT NULL
  );
  CREATE TABLE organizations (
    id TEXT PRIMARY KEY,
    app_id TEXT NOT NULL,
    name TEXT NOT NULL,
    nick_name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    tenant INTEGER NOT NULL,
    email TEXT NOT NULL DEFAULT '',
    phone_number TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '{}',
    logo_url TEXT NOT NULL DEFAULT '',
    plan_name TEXT NOT NULL DEFAULT 'Starter',
    base_mb INTEGER NOT NULL DEFAULT 1024,
    unlimited_storage INTEGER NOT NULL DEFAULT 0,
    ticket_prefix TEXT NOT NULL,
    next_ticket_number INTEGER NOT NULL DEFAULT 1001,
    owner_user_id TEXT NOT NULL,
    created_at INTEGER NOT NULL
  );
  CREATE TABLE roles (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    is_owner INTEGER NOT NULL DEFAULT 0
  );
  CREATE TABLE role_permissions (
    role_id TEXT NOT NULL REFERENCES roles(id) ON DELETE CASCADE,
    resource TEXT NOT NULL,
    action TEXT NOT NULL,
    PRIMARY KEY (role_id, resource, action)
  );
  CREATE TABLE agents (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    user_id TEXT REFERENCES users(id) ON DELETE SET NULL,
    email TEXT NOT NULL COLLATE NOCASE,
    name TEXT NOT NULL DEFAULT '',
    role_id TEXT REFERENCES roles(id) ON DELETE SET NULL,
    participant_type INTEGER NOT NULL DEFAULT 2,
    status INTEGER NOT NULL DEFAULT 0,
    username TEXT NOT NULL DEFAULT '',
    team TEXT NOT NULL DEFAULT '',
    department TEXT NOT NULL DEFAULT '',
    designation TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    employee_id TEXT NOT NULL DEFAULT '',
    joining_date TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    UNIQUE (org_id, email)
  );
  CREATE INDEX agents_user ON agents(user_id);
  CREATE TABLE availability (
    agent_id TEXT PRIMARY KEY REFERENCES agents(id) ON DELETE CASCADE,
    org_id TEXT NOT NULL,
    available INTEGER NOT NULL DEFAULT 0,
    reason TEXT NOT NULL DEFAULT 'manual',
    changed_at INTEGER
  );
  CREATE TABLE duty_sessions (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL,
    agent_id TEXT NOT NULL REFERENCES agents(id) ON DELETE CASCADE,
    started_at INTEGER NOT NULL,
    ended_at INTEGER,
    end_reason TEXT
  );
  CREATE TABLE ticket_statuses (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    order_number INTEGER NOT NULL,
    system_status INTEGER NOT NULL,
    entry_status INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
  );
  CREATE TABLE sla_policies (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    priority INTEGER NOT NULL,
    response_time INTEGER NOT NULL,
    resolution_time INTEGER NOT NULL,
    only_in_business_hours INTEGER NOT NULL DEFAULT 0,
    warn_before_minutes INTEGER NOT NULL DEFAULT 60,
    created_at INTEGER NOT NULL
  );
  CREATE TABLE contacts (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    type INTEGER NOT NULL,
    code TEXT NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    first_name TEXT NOT NULL DEFAULT '',
    last_name TEXT NOT NULL DEFAULT '',
    display_name TEXT NOT NULL,
    company_name TEXT NOT NULL DEFAULT '',
    entry_status INTEGER NOT NULL DEFAULT 0,
    logo_url TEXT NOT NULL DEFAULT '',
    customer_id TEXT,
    emails TEXT NOT NULL DEFAULT '[]',
    phone_numbers TEXT NOT NULL DEFAULT '[]',
    addresses TEXT NOT NULL DEFAULT '[]',
    primary_email TEXT NOT NULL DEFAULT '',
    primary_phone TEXT NOT NULL DEFAULT '',
    created_by TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
  );
  CREATE INDEX contacts_org ON contacts(org_id, type);
  CREATE TABLE tickets (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    ticket_number TEXT NOT NULL,
    title TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    priority INTEGER NOT NULL DEFAULT 0,
    status_id TEXT NOT NULL REFERENCES ticket_statuses(id),
    assigned_agent_id TEXT REFERENCES agents(id) ON DELETE SET NULL,
    contact_id TEXT REFERENCES contacts(id) ON DELETE SET NULL,
    customer_id TEXT REFERENCES contacts(id) ON DELETE SET NULL,
    created_by_agent_id TEXT,
    created_by_name TEXT NOT NULL DEFAULT '',
    sla_policy_id TEXT REFERENCES sla_policies(id) ON DELETE SET NULL,
    first_response_at INTEGER,
    resolved_at INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    last_message_at INTEGER,
    last_message_preview TEXT,
    UNIQUE (org_id, ticket_number)
  );
  CREATE INDEX tickets_org_activity ON tickets(org_id, last_message_at);
  CREATE INDEX tickets_assignee ON tickets(assigned_agent_id);
  CREATE TABLE ticket_participants (
    ticket_id TEXT NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
    agent_id TEXT NOT NULL REFERENCES agents(id) ON DELETE CASCADE,
    added_at INTEGER NOT NULL,
    PRIMARY KEY (ticket_id, agent_id)
  );
  CREATE TABLE messages (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL,
    ticket_id TEXT NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
    sender_type TEXT NOT NULL,
    sender_agent_id TEXT,
    sender_contact_id TEXT,
    sender_name TEXT NOT NULL,
    content TEXT NOT NULL,
    created_at INTEGER NOT NULL
  );
  CREATE INDEX messages_ticket ON messages(ticket_id, created_at);
  CREATE TABLE ticket_reads (
    ticket_id TEXT NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
    agent_id TEXT NOT NULL REFERENCES agents(id) ON DELETE CASCADE,
    last_read_at INTEGER NOT NULL,
    PRIMARY KEY (ticket_id, agent_id)
  );
  CREATE TABLE status_history (
    id TEXT PRIMARY KEY,
    ticket_id TEXT NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
    status_id TEXT NOT NULL,
    status_name TEXT NOT NULL,
    changed_at INTEGER NOT NULL,
    changed_by_agent_id TEXT,
    changed_by_name TEXT NOT NULL DEFAULT ''
  );
  CREATE INDEX status_history_ticket ON status_history(ticket_id, changed_at);
  CREATE TABLE notifications (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    type TEXT NOT NULL,
    title TEXT NOT NULL,
    body TEXT NOT NULL DEFAULT '',
    ticket_id TEXT,
    created_at INTEGER NOT NULL,
    read_at INTEGER
  );
  CREATE INDEX notifications_user ON notifications(org_id, user_id, created_at);
  CREATE TABLE attachments (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    ticket_id TEXT,
    file_name TEXT NOT NULL,
    mime_type TEXT NOT NULL,
    size_bytes INTEGER,
    created_at INTEGER NOT NULL
  );
  CREATE TABLE custom_field_values (
    entity TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    field_definition_id TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (entity, entity_id, field_definition_id)
  );
  CREATE TABLE sla_alerts (
    ticket_id TEXT NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
    clock TEXT NOT NULL,
    kind TEXT NOT NULL,
    sent_at INTEGER NOT NULL,
    PRIMARY KEY (ticket_id, clock, kind)
  );
  `,
  `
  CREATE TABLE contact_associations (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    contact_id TEXT NOT NULL REFERENCES contacts(id) ON DELETE CASCADE,
    associated_id TEXT NOT NULL REFERENCES contacts(id) ON DELETE CASCADE,
    related_name TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL
  );
  CREATE INDEX contact_associations_contact ON contact_associations(contact_id);
  CREATE INDEX contact_associations_associated ON contact_associations(associated_id);
  `,
  `
  CREATE TABLE agent_teams (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    created_at INTEGER NOT NULL
  );
  CREATE UNIQUE INDEX agent_teams_name ON agent_teams(org_id, name COLLATE NOCASE);
  CREATE TABLE agent_team_members (
    team_id TEXT NOT NULL REFERENCES agent_teams(id) ON DELETE CASCADE,
    agent_id TEXT NOT NULL REFERENCES agents(id) ON DELETE CASCADE,
    added_at INTEGER NOT NULL,
    PRIMARY KEY (team_id, agent_id)
  );
  CREATE INDEX agent_team_members_agent ON agent_team_members(agent_id);
  CREATE TABLE custom_fields (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    entity_type TEXT NOT NULL,
    name TEXT NOT NULL,
    label TEXT NOT NULL,
    field_type TEXT NOT NULL,
    placeholder TEXT NOT NULL DEFAULT '',
    is_required INTEGER NOT NULL DEFAULT 0,
    options TEXT NOT NULL DEFAULT '[]',
    entry_status INTEGER NOT NULL DEFAULT 1,
    default_value TEXT NOT NULL DEFAULT '',
    tooltip TEXT NOT NULL DEFAULT '',
    field_label TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL
  );
  CREATE UNIQUE INDEX custom_fields_name ON custom_fields(org_id, entity_type, name);
  `,
  `
  ALTER TABLE messages ADD COLUMN type INTEGER NOT NULL DEFAULT 1;
  ALTER TABLE messages ADD COLUMN view_type INTEGER NOT NULL DEFAULT 0;
  ALTER TABLE messages ADD COLUMN is_edited INTEGER NOT NULL DEFAULT 0;
  ALTER TABLE messages ADD COLUMN edited_at INTEGER;
  ALTER TABLE attachments ADD COLUMN message_id TEXT REFERENCES messages(id) ON DELETE CASCADE;
  ALTER TABLE attachments ADD COLUMN storage_key TEXT;
  ALTER TABLE attachments ADD COLUMN file_type INTEGER NOT NULL DEFAULT 1;
  CREATE INDEX attachments_message ON attachments(message_id);
  CREATE UNIQUE INDEX attachments_storage_key ON attachments(storage_key) WHERE storage_key IS NOT NULL;
  `,
  `
  CREATE TABLE ticket_settings (
    org_id TEXT PRIMARY KEY REFERENCES organizations(id) ON DELETE CASCADE,
    show_open_confirmation INTEGER NOT NULL DEFAULT 1,
    assign_status_id TEXT REFERENCES ticket_statuses(id) ON DELETE SET NULL,
    auto_participant_ids TEXT NOT NULL DEFAULT '[]',
    updated_at INTEGER NOT NULL
  );
  `,
  `
  CREATE TABLE ticket_requesters (
    id TEXT PRIMARY KEY,
    ticket_id TEXT NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
    contact_id TEXT NOT NULL REFERENCES contacts(id) ON DELETE CASCADE,
    added_at INTEGER NOT NULL,
    UNIQUE (ticket_id, contact_id)
  );
  CREATE TABLE projects (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    name TEXT NOT NULL,
    next_issue INTEGER NOT NULL DEFAULT 1,
    UNIQUE (org_id, key)
  );
  CREATE TABLE project_issues (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    issue_key TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL,
    priority TEXT NOT NULL DEFAULT 'medium',
    issue_type TEXT NOT NULL DEFAULT 'bug',
    assignee_name TEXT NOT NULL DEFAULT '',
    reporter_name TEXT NOT NULL DEFAULT '',
    due_date TEXT,
    updated_at INTEGER NOT NULL
  );
  CREATE TABLE project_access (
    org_id TEXT PRIMARY KEY REFERENCES organizations(id) ON DELETE CASCADE,
    configured INTEGER NOT NULL DEFAULT 1,
    granted INTEGER NOT NULL DEFAULT 1
  );
  CREATE TABLE ticket_links (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    ticket_id TEXT NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
    remote_app TEXT NOT NULL,
    remote_type TEXT NOT NULL,
    remote_ref TEXT NOT NULL,
    remote_status TEXT NOT NULL DEFAULT '',
    remote_updated_at INTEGER,
    created_at INTEGER NOT NULL
  );
  CREATE INDEX ticket_links_ticket ON ticket_links(ticket_id, created_at);
  `,
  `
  CREATE TABLE whatsapp_routes (
    phone_number_id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE
  );
  CREATE TABLE whatsapp_events (
    provider_message_id TEXT PRIMARY KEY,
    tenant INTEGER NOT NULL,
    phone_number_id TEXT NOT NULL,
    received_at INTEGER NOT NULL,
    sent_at INTEGER,
    message_type TEXT NOT NULL,
    mobile TEXT NOT NULL,
    org_id TEXT REFERENCES organizations(id) ON DELETE SET NULL,
    ticket_id TEXT REFERENCES tickets(id) ON DELETE SET NULL,
    reply_status TEXT,
    processed_at INTEGER
  );
  CREATE INDEX whatsapp_events_received ON whatsapp_events(tenant, received_at);
  `,
  `
  CREATE TABLE push_devices (
    token_hash TEXT PRIMARY KEY,
    token TEXT NOT NULL,
    platform TEXT NOT NULL,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    family_id TEXT NOT NULL,
    created_at INTEGER NOT NULL
  );
  CREATE INDEX push_devices_family ON push_devices(family_id);
  `,
  // Workspace attributes (labels of e-mails, phones and addresses, tags, units, payment terms), and the
  // commercial fields of contact records. Workspaces made before this get the default labels.
  `
  CREATE TABLE attributes (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    attribute_type INTEGER NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    entry_type INTEGER NOT NULL DEFAULT 1,
    entry_status INTEGER NOT NULL DEFAULT 0,
    created_by TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL
  );
  CREATE INDEX attributes_org ON attributes(org_id, attribute_type);
  INSERT INTO attributes (id, org_id, attribute_type, name, entry_type, created_at)
    SELECT lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' || substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))),
      o.id, d.kind, d.name, 0, o.created_at
    FROM organizations o CROSS JOIN (
      SELECT 0 AS kind, 'Work' AS name UNION ALL SELECT 0, 'Personal' UNION ALL SELECT 0, 'Billing'
      UNION ALL SELECT 1, 'Mobile' UNION ALL SELECT 1, 'Work' UNION ALL SELECT 1, 'Home'
      UNION ALL SELECT 2, 'Work' UNION ALL SELECT 2, 'Home' UNION ALL SELECT 2, 'Billing' UNION ALL SELECT 2, 'Shipping'
      UNION ALL SELECT 3, 'VIP' UNION ALL SELECT 3, 'Partner' UNION ALL SELECT 3, 'Reseller'
      UNION ALL SELECT 4, 'Hours' UNION ALL SELECT 4, 'Licences'
      UNION ALL SELECT 5, 'Net 15' UNION ALL SELECT 5, 'Net 30' UNION ALL SELECT 5, 'Due on receipt'
    ) d;
  ALTER TABLE contacts ADD COLUMN credit_limit REAL NOT NULL DEFAULT 0;
  ALTER TABLE contacts ADD COLUMN default_discount_percentage REAL NOT NULL DEFAULT 0;
  ALTER TABLE contacts ADD COLUMN tax_number TEXT NOT NULL DEFAULT '';
  ALTER TABLE contacts ADD COLUMN place_of_supply TEXT NOT NULL DEFAULT '';
  ALTER TABLE contacts ADD COLUMN currency_id TEXT;
  ALTER TABLE contacts ADD COLUMN payment_terms_id TEXT;
  `,
  // A closed account is kept until this moment (a sign-in before it reopens the account), then erased.
  `
  ALTER TABLE users ADD COLUMN purge_after INTEGER;
  `,
  // Lists sort by last activity; contact overviews and personal lists look tickets up by person;
  // the SLA clocks find the tickets that ever waited for the customer by their status.
  `
  CREATE INDEX tickets_org_recent ON tickets(org_id, COALESCE(last_message_at, updated_at));
  CREATE INDEX tickets_contact ON tickets(contact_id);
  CREATE INDEX tickets_customer ON tickets(customer_id);
  CREATE INDEX ticket_participants_agent ON ticket_participants(agent_id);
  CREATE INDEX status_history_status ON status_history(status_id, ticket_id);
  `,
  // A message sent with a client id is stored once per sender and id.
  `
  ALTER TABLE messages ADD COLUMN client_id TEXT;
  CREATE UNIQUE INDEX messages_client_id ON messages(ticket_id, sender_agent_id, client_id) WHERE client_id IS NOT NULL;
  `,
  // Logos live in the object store under their key; imported records keep the outside product's own id.
  `
  ALTER TABLE contacts ADD COLUMN logo_key TEXT;
  ALTER TABLE contacts ADD COLUMN external_ref TEXT;
  CREATE UNIQUE INDEX contacts_external_ref ON contacts(org_id, external_ref) WHERE external_ref IS NOT NULL;
  ALTER TABLE organizations ADD COLUMN logo_key TEXT;
  `,
  // API tokens (only a hash of each secret), the scopes each was seen using, and knowledge-base entries.
  `
  CREATE TABLE api_tokens (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    token_hash TEXT NOT NULL UNIQUE,
    masked TEXT NOT NULL,
    scopes TEXT,
    created_at INTEGER NOT NULL,
    last_used_at INTEGER,
    revoked_at INTEGER
  );
  CREATE INDEX api_tokens_org ON api_tokens(org_id, created_at);
  CREATE TABLE api_token_scopes_seen (
    token_id TEXT NOT NULL REFERENCES api_tokens(id) ON DELETE CASCADE,
    scope TEXT NOT NULL,
    last_seen_at INTEGER NOT NULL,
    PRIMARY KEY (token_id, scope)
  );
  CREATE TABLE knowledge_entries (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    question TEXT NOT NULL,
    answer TEXT NOT NULL,
    link TEXT NOT NULL DEFAULT '',
    tags TEXT NOT NULL DEFAULT '[]',
    visibility TEXT,
    product TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
  );
  CREATE INDEX knowledge_entries_org ON knowledge_entries(org_id, created_at);
  `,
  // Saved replies: texts an organization's agents insert into a reply, with placeholders.
  `
  CREATE TABLE saved_replies (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
  );
  CREATE UNIQUE INDEX saved_replies_title ON saved_replies(org_id, title COLLATE NOCASE);
  `,
  // Connected apps, the event outbox, automation rules and the deliveries they made.
  `
  CREATE TABLE app_connections (
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    app_id TEXT NOT NULL,
    peer_app_id TEXT NOT NULL,
    created_by TEXT,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (org_id, app_id, peer_app_id)
  );
  CREATE TABLE event_outbox (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    target_app TEXT NOT NULL,
    event_type TEXT NOT NULL,
    subject TEXT NOT NULL,
    payload TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending',
    attempt_count INTEGER NOT NULL DEFAULT 0,
    next_attempt_at INTEGER NOT NULL,
    last_error TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
  );
  CREATE INDEX event_outbox_due ON event_outbox(status, next_attempt_at);
  CREATE INDEX event_outbox_org ON event_outbox(org_id, status);
  CREATE TABLE integration_rules (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    action_key TEXT NOT NULL,
    source_app TEXT NOT NULL,
    source_event_type TEXT NOT NULL,
    config TEXT NOT NULL,
    enabled INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (org_id, action_key)
  );
  CREATE TABLE integration_deliveries (
    id TEXT PRIMARY KEY,
    org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
    source_app TEXT NOT NULL,
    event_id TEXT NOT NULL,
    source_ref TEXT,
    event_type TEXT NOT NULL,
    outcome TEXT NOT NULL,
    error TEXT,
    target_ref TEXT,
    processed_at INTEGER NOT NULL,
    UNIQUE (org_id, source_app, event_id)
  );
  CREATE INDEX integration_deliveries_org ON integration_deliveries(org_id, processed_at);
  `,
  // Counts, list totals and the dashboard read every ticket of an organization: this index holds
  // every column their conditions and SLA clocks name, so those passes never read the wide rows;
  // the assignee comes second for the personal lists. The dashboard's recent tickets go by creation.
  // A person's tickets keep to the person's index with both columns named, not the organization's.
  // The unread test and the waiting time of the SLA clocks read their index entries alone.
  `
  CREATE INDEX tickets_org_conditions ON tickets(org_id, assigned_agent_id, status_id, priority, sla_policy_id, created_at,
    first_response_at, resolved_at, last_message_at, updated_at, id);
  CREATE INDEX tickets_org_created ON tickets(org_id, created_at);
  DROP INDEX tickets_contact;
  CREATE INDEX tickets_contact ON tickets(contact_id, org_id);
  DROP INDEX tickets_customer;
  CREATE INDEX tickets_customer ON tickets(customer_id, org_id);
  DROP INDEX messages_ticket;
  CREATE INDEX messages_ticket ON messages(ticket_id, created_at, sender_agent_id);
  DROP INDEX status_history_ticket;
  CREATE INDEX status_history_ticket ON status_history(ticket_id, changed_at, status_id);
  `,
  // Each ticket's SLA clocks as stored instants, so counts, lists and the watch compare instead of
  // working the clocks out per ticket and request.
  SLA_FACTS_MIGRATION,
  UNREAD_MIGRATION,
];

export function migrate(db: Database): void {
  const current = db.pragma('user_version', { simple: true }) as number;
  for (let v = current; v < MIGRATIONS.length; v++) {
    db.transaction(() => {
      db.exec(MIGRATIONS[v]);
      db.pragma(`user_version = ${v + 1}`);
    })();
  }
}

/** Every table, children first, for clearing the data before a re-seed. */
export const TABLES_CHILDREN_FIRST = [
  'saved_replies',
  'integration_deliveries',
  'integration_rules',
  'event_outbox',
  'app_connections',
  'api_token_scopes_seen',
  'api_tokens',
  'knowledge_entries',
  'whatsapp_events',
  'whatsapp_routes',
  'push_devices',
  'sla_alerts',
  'custom_field_values',
  'attachments',
  'notifications',
  'status_history',
  'ticket_unread',
  'ticket_reads',
  'messages',
  'ticket_participants',
  'tickets',
  'contact_associations',
  'contacts',
  'sla_policies',
  'ticket_statuses',
  'duty_sessions',
  'availability',
  'agents',
  'role_permissions',
  'roles',
  'attributes',
  'organizations',
  'account_attributes',
  'countries',
  'mailbox',
  'otps',
  'auth_codes',
  'refresh_tokens',
  'token_families',
  'users',
];
