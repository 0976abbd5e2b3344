import type { ListDeleteOptions } from '../kit/useListPage';
import { showToast } from '../shell/notifications/centre';
import type { Contact } from './contact';
import { contacts } from './contactsService';

/** Deleting a contact record from a list: the persons' list and the customer organizations' alike. */
export function removeContact(nick: string): ListDeleteOptions<Contact> {
  return {
    question: 'Are you sure you want to delete this contact?',
    call: (c) => contacts.delete(nick, c.id),
    failed: 'Delete failed',
    thrown: () => 'Delete failed',
    report: (message) => showToast(message, 'error'),
  };
}
