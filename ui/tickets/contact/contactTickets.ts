import { listItems, readAnswer } from '../../session';
import type { ContactTickets } from '../../customers/contactTickets';
import { ticketStatuses } from '../statuses/ticketStatusService';
import { tickets } from '../ticketsService';

/** The tickets of a contact or customer organization, for its view. */
export const contactTickets: ContactTickets = {
  list(nick, id, fromOrganization, limit, opts) {
    return (fromOrganization ? tickets.organizationTickets : tickets.contactTickets)(nick, id, 1, limit, opts);
  },

  statuses(nick, limit, opts) {
    // Only statuses with a text id and name can be offered.
    return readAnswer(ticketStatuses.list(nick, 1, limit, opts), (body) =>
      listItems<{ id?: unknown; name?: unknown }>(body)
        .filter((s) => typeof s.id === 'string' && typeof s.name === 'string')
        .map((s) => ({ id: s.id as string, name: s.name as string })),
    );
  },

  create(nick, id, fromOrganization, body) {
    return fromOrganization ? tickets.create(nick, body) : tickets.createFromContact(nick, id, body);
  },
};
