import { ContactViewScreen } from '../../customers/ContactViewPage';
import { contactTickets } from '../../tickets/contact/contactTickets';
import { PermissionGate } from '../PermissionGate';

/** "/{nick}/contacts/view?id=…": the contact view, with the person's tickets. */
export function Component() {
  return (
    <PermissionGate page="contacts">
      <ContactViewScreen kind="contact" tickets={contactTickets} />
    </PermissionGate>
  );
}
