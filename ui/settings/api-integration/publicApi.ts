// The public API of a tenant server: the permission catalogue and every endpoint with its
// scope, texts and examples. The reference on the API Integration screen is drawn from this
// list and devserver serves exactly these routes from it, so the two cannot drift apart.
// Plain data only: devserver imports this module too.

export const SCOPES = [
  { id: 'desk.contacts.read', group: 'Contacts', caption: 'Read contacts', description: 'Search contacts and look them up by phone number.' },
  { id: 'desk.contacts.write', group: 'Contacts', caption: 'Create contacts', description: "Create contacts and link an application's own users to them." },
  { id: 'desk.organizations.read', group: 'Organizations', caption: 'Read customers', description: 'Search customer and company records.' },
  { id: 'desk.organizations.write', group: 'Organizations', caption: 'Create customers', description: 'Create customer and company records.' },
  { id: 'desk.tickets.read', group: 'Tickets', caption: 'Read tickets', description: 'Read tickets, their conversations and their attachments.' },
  { id: 'desk.tickets.write', group: 'Tickets', caption: 'Write tickets', description: 'Create tickets, post messages and upload attachments.' },
  {
    id: 'desk.knowledge.read',
    group: 'Knowledge Base',
    caption: 'Search articles',
    description: 'Search knowledge base articles that are published for customers.',
  },
  { id: 'desk.metadata.read', group: 'Metadata', caption: 'Read metadata', description: 'List ticket statuses and custom field definitions.' },
] as const;

export type ScopeId = (typeof SCOPES)[number]['id'];

const SCOPE_IDS: ReadonlySet<string> = new Set(SCOPES.map((s) => s.id));

export function isKnownScope(id: string): id is ScopeId {
  return SCOPE_IDS.has(id);
}

/** The known ids among `ids`, once each, in catalogue order. */
export function inCatalogueOrder(ids: Iterable<string>): ScopeId[] {
  const wanted = new Set(ids);
  return SCOPES.map((s) => s.id).filter((id) => wanted.has(id));
}

/** The catalogue's groups in order, each with its scopes. */
export function scopeGroups(): { group: string; scopes: (typeof SCOPES)[number][] }[] {
  const groups: { group: string; scopes: (typeof SCOPES)[number][] }[] = [];
  for (const s of SCOPES) {
    const last = groups[groups.length - 1];
    if (last?.group === s.group) last.scopes.push(s);
    else groups.push({ group: s.group, scopes: [s] });
  }
  return groups;
}

export type EndpointKey =
  | 'searchContacts'
  | 'searchOrganizations'
  | 'lookupContact'
  | 'createContact'
  | 'createOrganization'
  | 'createTicket'
  | 'addMessage'
  | 'addAttachment'
  | 'pendingTicketsByPhone'
  | 'ticketStatus'
  | 'ticketStatuses'
  | 'customFields'
  | 'knowledgeSearch';

export interface EndpointDoc {
  /** devserver's handler for it is looked up by this key. */
  key: EndpointKey;
  title: string;
  method: 'GET' | 'POST';
  /** Path under the base URL; `{name}` marks a path parameter. */
  path: string;
  scope: ScopeId;
  description: string;
  note?: string;
  /** The request example: a JSON body, or the text of a multipart upload call. */
  request?: { kind: 'json'; body: unknown } | { kind: 'multipart'; text: string };
  response: unknown;
}

const TOKEN = 'YOUR_API_TOKEN';
const ORG = '6b1f3c2e-0a7d-4e59-9c1b-2f8e7d6a5b40';
const CONTACT = '3f2a9c1e-5b7d-4a8e-9f10-6c2d8e4b7a91';
const CUSTOMER = '8d4e2b7a-1c9f-4e3a-b5d6-7f0a2c9e8b13';
const TICKET = 'c7a1e5d9-3b2f-4c8a-9e6d-1f4b7a2c5e80';
const STATUS_OPEN = '0e9d8c7b-6a5f-4e3d-8c2b-1a0f9e8d7c6b';
const ATTRIBUTE = 'a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d';
const COUNTRY = 'f0e1d2c3-b4a5-4968-8776-a5b4c3d2e1f0';
const AT = '2026-03-14T09:30:00.000Z';

const envelope = (message: string, data: unknown) => ({ success: true, message, data });

const contactBody = {
  emails: [{ email: 'amira.haddad@example.com', attribute_id: ATTRIBUTE, is_primary: true }],
  phone_numbers: [{ number: '+44 7700 900123', country_id: COUNTRY, attribute_id: ATTRIBUTE, is_primary: true }],
  addresses: [
    {
      line1: '12 King Street',
      city: 'Leeds',
      region: 'West Yorkshire',
      postal_code: 'LS1 2AB',
      country_id: COUNTRY,
      attribute_id: ATTRIBUTE,
      is_primary: true,
    },
  ],
};

const recordAnswer = (type: 0 | 1, code: string, names: Record<string, string>) => ({
  id: type === 0 ? CONTACT : CUSTOMER,
  code,
  type,
  ...names,
  organization_id: ORG,
  created_at: AT,
  emails: [
    {
      id: 'e5c4b3a2-9180-4f7e-8d6c-5b4a39281706',
      email: contactBody.emails[0].email,
      attribute_id: ATTRIBUTE,
      attribute_name: 'Work',
      is_primary: true,
      is_verified: false,
    },
  ],
  phone_numbers: [
    {
      id: '5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d',
      number: '+44 7700 900123',
      country_id: COUNTRY,
      country_name: 'United Kingdom',
      attribute_id: ATTRIBUTE,
      attribute_name: 'Mobile',
      is_primary: true,
      is_verified: false,
    },
  ],
});

const searchAnswer = (type: 'Contact' | 'Customer', id: string, code: string, name: string, company: string) =>
  envelope('OK', { items: [{ id, code, type, name, company_name: company, display_name: name }], pagination: { page: 1, limit: 20, total: 1, totalPages: 1 } });

export const ENDPOINTS: readonly EndpointDoc[] = [
  {
    key: 'searchContacts',
    title: 'Search contacts',
    method: 'GET',
    path: '/api/v1/contacts',
    scope: 'desk.contacts.read',
    description: 'Searches existing contacts (requesters) by name, code, or company. Use this to find an existing contact_id before creating a duplicate.',
    note: 'Query params: q (search text), page, limit (max 100). Omit q to list all contacts.',
    response: searchAnswer('Contact', CONTACT, 'CONT-00042', 'Amira Haddad', 'Lakeside Foods'),
  },
  {
    key: 'searchOrganizations',
    title: 'Search organizations',
    method: 'GET',
    path: '/api/v1/organizations',
    scope: 'desk.organizations.read',
    description: 'Searches existing customer / company records by name or code. Use this to find an existing customer_id before creating a duplicate.',
    note: 'Query params: q (search text), page, limit (max 100). Omit q to list all organizations.',
    response: searchAnswer('Customer', CUSTOMER, 'CUST-00007', 'Lakeside Foods', 'Lakeside Foods'),
  },
  {
    key: 'lookupContact',
    title: 'Look up associated contact name by phone',
    method: 'GET',
    path: '/api/v1/contacts/lookup',
    scope: 'desk.contacts.read',
    description: 'Finds the contact that owns a phone number (digit-insensitive) and returns the associated customer / organization names linked to it.',
    note: 'Query param: phone (required, URL-encode the +). Matching ignores formatting. customer_id / customer_name = the associated customer/organization; related_name = the relationship label. Returns an empty data array if the number has no contact or that contact has no associations.',
    response: envelope('OK', [
      {
        id: '2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f',
        contact_id: CONTACT,
        associated_id: CUSTOMER,
        customer_id: CUSTOMER,
        customer_name: 'Lakeside Foods',
        related_name: 'Billing contact',
      },
    ]),
  },
  {
    key: 'createContact',
    title: 'Create a contact',
    method: 'POST',
    path: '/api/v1/contacts',
    scope: 'desk.contacts.write',
    description:
      'Creates an individual contact (a ticket requester). The contact code is generated automatically. Use the returned id as contact_id when creating a ticket.',
    note: 'Only first_name is required. emails / phone_numbers / addresses are optional (omit or null). When provided: address needs line1, city, region, postal_code, country_id, attribute_id; phone needs number, country_id, attribute_id; email needs email, attribute_id. country_id / attribute_id are UUIDs from your org configuration. Pass the returned id as contact_id on POST /tickets.',
    request: { kind: 'json', body: { first_name: 'Amira', last_name: 'Haddad', title: 'Ms.', company_name: 'Lakeside Foods', ...contactBody } },
    response: envelope(
      'Contact created',
      recordAnswer(0, 'CONT-00043', { first_name: 'Amira', last_name: 'Haddad', title: 'Ms.', company_name: 'Lakeside Foods' }),
    ),
  },
  {
    key: 'createOrganization',
    title: 'Create an organization',
    method: 'POST',
    path: '/api/v1/organizations',
    scope: 'desk.organizations.write',
    description: 'Creates a customer / company record. The code is generated automatically. Use the returned id as customer_id when creating a ticket.',
    note: 'Only company_name is required. emails / phone_numbers / addresses are optional (omit or null) and follow the same rules as Create a contact. country_id / attribute_id are UUIDs from your org configuration. Pass the returned id as customer_id on POST /tickets.',
    request: { kind: 'json', body: { company_name: 'Lakeside Foods', ...contactBody } },
    response: envelope('Organization created', recordAnswer(1, 'CUST-00008', { company_name: 'Lakeside Foods' })),
  },
  {
    key: 'createTicket',
    title: 'Create a ticket',
    method: 'POST',
    path: '/api/v1/tickets',
    scope: 'desk.tickets.write',
    description: 'Creates a ticket in your organization. If status_id is omitted, the ticket is opened with your default (Open) status.',
    note: 'priority: 0 = low, 1 = medium, 2 = high, 3 = urgent. title is required; all other fields are optional. To attach files, create the ticket first, then POST the files to /api/v1/tickets/{id}/attachments (see Add an attachment below). Get contact_id / customer_id from the Create a contact / Create an organization endpoints above.',
    request: {
      kind: 'json',
      body: {
        title: 'Order #1042 arrived damaged',
        description: 'The box was crushed and two jars are broken.',
        priority: 2,
        status_id: STATUS_OPEN,
        contact_id: CONTACT,
        customer_id: CUSTOMER,
      },
    },
    response: envelope('Ticket created', {
      id: TICKET,
      ticket_number: 'TKT-00042',
      title: 'Order #1042 arrived damaged',
      description: 'The box was crushed and two jars are broken.',
      priority: 2,
      ticket_status_id: STATUS_OPEN,
      ticket_status_name: 'Open',
      organization_id: ORG,
      created_at: AT,
    }),
  },
  {
    key: 'addMessage',
    title: 'Add a message',
    method: 'POST',
    path: '/api/v1/tickets/{ticket_id}/messages',
    scope: 'desk.tickets.write',
    description: 'Posts a text message to an existing ticket, identified by its UUID (the id returned when the ticket was created).',
    note: 'content is required. The message is posted as the user who owns the API token. Use the ticket UUID (data.id from create), not the ticket number.',
    request: { kind: 'json', body: { content: 'The customer sent photos of the damage by e-mail.' } },
    response: envelope('Message sent', {
      id: '9b8a7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d',
      ticket_id: TICKET,
      sender_id: '4d5e6f7a-8b9c-4d0e-8f1a-2b3c4d5e6f7a',
      sender_name: 'Integration User',
      content: 'The customer sent photos of the damage by e-mail.',
      type: 1,
      created_at: AT,
    }),
  },
  {
    key: 'addAttachment',
    title: 'Add an attachment',
    method: 'POST',
    path: '/api/v1/tickets/{ticket_id}/attachments',
    scope: 'desk.tickets.write',
    description: 'Uploads one or more files to an existing ticket as a message. Send the request as multipart/form-data — do not set Content-Type manually.',
    note: 'The file_url in the response is a temporary signed URL.',
    request: {
      kind: 'multipart',
      text: [
        `curl -X POST "https://your-server.example.com/api/v1/tickets/${TICKET}/attachments" \\`,
        `  -H "Authorization: Bearer ${TOKEN}" \\`,
        '  -F "attachments=@photo-1.jpg" \\',
        '  -F "attachments=@invoice.pdf" \\',
        '  -F "content=Photos of the damaged box"',
      ].join('\n'),
    },
    response: envelope('Attachments uploaded', {
      id: '1f2e3d4c-5b6a-4978-8695-a4b3c2d1e0f9',
      ticket_id: TICKET,
      content: 'Photos of the damaged box',
      attachments: [
        {
          id: '7e6d5c4b-3a29-4817-8f6e-5d4c3b2a1908',
          file_name: 'photo-1.jpg',
          file_url: 'https://your-server.example.com/storage/…?signature=…',
          mime_type: 'image/jpeg',
        },
      ],
    }),
  },
  {
    key: 'pendingTicketsByPhone',
    title: 'Search pending tickets by phone',
    method: 'GET',
    path: '/api/v1/tickets/search',
    scope: 'desk.tickets.read',
    description:
      'Returns all pending tickets (any status except Resolved and Closed) for any contact whose phone number matches. Handy for an app/IVR to show a caller their open tickets. Phone matching ignores formatting — spaces, dashes, parentheses and + are all stripped before comparing.',
    note: 'Query param: phone (required, URL-encode the +). "Pending" means every status except Resolved and Closed. Tickets match when the number belongs to the ticket\'s contact or its customer. Returns an empty data array when no contact has the number.',
    response: envelope('OK', [
      {
        id: TICKET,
        ticket_number: 'TKT-00042',
        title: 'Order #1042 arrived damaged',
        priority: 2,
        ticket_status_id: STATUS_OPEN,
        ticket_status_name: 'Open',
        contact_id: CONTACT,
        contact_name: 'Amira Haddad',
        created_at: AT,
        last_message_at: AT,
      },
    ]),
  },
  {
    key: 'ticketStatus',
    title: 'Check ticket status',
    method: 'GET',
    path: '/api/v1/tickets/{ticket_number}',
    scope: 'desk.tickets.read',
    description: 'Fetches a ticket by its ticket number (e.g. TKT-00042), including its current status name and id. Use this to track a ticket you created.',
    note: 'Look up by ticket_number (e.g. TKT-00042), not the UUID. ticket_status_name reflects the live status of the ticket.',
    response: envelope('OK', {
      id: TICKET,
      ticket_number: 'TKT-00042',
      title: 'Order #1042 arrived damaged',
      ticket_status_id: STATUS_OPEN,
      ticket_status_name: 'Open',
      assigned_agent_name: 'Jonas Berg',
      updated_at: AT,
    }),
  },
  {
    key: 'ticketStatuses',
    title: 'List ticket statuses',
    method: 'GET',
    path: '/api/v1/ticket-statuses',
    scope: 'desk.metadata.read',
    description: 'Returns the configured statuses for your organization, so you can map names to status_id values when creating tickets.',
    response: envelope('OK', [
      { id: STATUS_OPEN, name: 'Open', system_status: 0, order_number: 1 },
      { id: '1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5e', name: 'In Progress', system_status: 1, order_number: 2 },
    ]),
  },
  {
    key: 'customFields',
    title: 'List active custom fields',
    method: 'GET',
    path: '/api/v1/custom-fields',
    scope: 'desk.metadata.read',
    description:
      'Returns the active custom fields configured for your organization for the given entity type, so external apps know which fields exist and their type/options.',
    note: 'Query param: entity_type (required) — e.g. ticket or contact. Only active fields are returned.',
    response: envelope('OK', [
      {
        id: '6f5e4d3c-2b1a-4098-8f7e-6d5c4b3a2918',
        name: 'order_number',
        label: 'Order number',
        field_type: 'text',
        placeholder: 'e.g. 1042',
        is_required: false,
        entity_type: 'ticket',
        options: [],
        default_value: '',
        tooltip: '',
        field_label: '',
        sort_order: 1,
      },
    ]),
  },
  {
    key: 'knowledgeSearch',
    title: 'Search knowledge base (semantic)',
    method: 'POST',
    path: '/api/v1/knowledge-base/search',
    scope: 'desk.knowledge.read',
    description:
      'Semantic vector search of your knowledge base. The query text is embedded and compared (cosine similarity) against your entries; matches at or above the threshold are returned with their similarity scores, best first.',
    note: 'query is required. threshold (0–1, default 0.5) is the minimum cosine similarity; limit defaults to 5. Only entries that have an embedding are searchable. Requires the server to have OPENAI_API_KEY configured.',
    request: { kind: 'json', body: { query: 'How do I reset my password?', threshold: 0.5, limit: 5 } },
    response: envelope('OK', {
      query: 'How do I reset my password?',
      threshold: 0.5,
      count: 1,
      results: [
        {
          id: '0f1e2d3c-4b5a-4697-8877-a6b5c4d3e2f1',
          question: 'How do I reset my password?',
          answer: 'Open the sign-in page and choose "Forgot password".',
          link: 'https://help.example.com/articles/reset-password',
          tags: ['account', 'login'],
          similarity: 0.91,
        },
      ],
    }),
  },
];

/** The request headers an endpoint's example shows. */
export function exampleHeaders(e: EndpointDoc): string[] {
  const headers = [`Authorization: Bearer ${TOKEN}`];
  if (e.request?.kind === 'json') headers.push('Content-Type: application/json');
  return headers;
}

/** The router pattern of a documented path: `{name}` becomes `:name`. */
export function routePattern(path: string): string {
  return path.replace(/\{(\w+)\}/g, ':$1');
}
