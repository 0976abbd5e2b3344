import { ContactViewScreen } from '../../customers/ContactViewPage';
import { contactTickets } from '../../tickets/contact/contactTickets';
import { PermissionGate } from '../PermissionGate';

/** "/{nick}/organizations/view?id=…": the contact view, as a customer organization, with its tickets. */
export function Component() {
  return (
    <PermissionGate page="organizations">
      <ContactViewScreen kind="organization" tickets={contactTickets} />
    </PermissionGate>
  );
}
