import { PermissionGate } from '../../shell/PermissionGate';
import { ContactViewScreen } from '../ContactViewPage';

/** "/{nick}/organizations/view?id=…": the contact view, as a customer organization. */
export function Component() {
  return (
    <PermissionGate resource="contact" action="read">
      <ContactViewScreen kind="organization" />
    </PermissionGate>
  );
}
