import { PermissionGate } from '../../shell/PermissionGate';
import { ContactViewScreen } from '../ContactViewPage';

/** "/{nick}/organizations/view?id=…": the contact view, as a customer organization. */
export function Component() {
  return (
    <PermissionGate page="organizations">
      <ContactViewScreen kind="organization" />
    </PermissionGate>
  );
}
