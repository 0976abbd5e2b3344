import BellRing from 'lucide-react/icons/bell-ring';
import Inbox from 'lucide-react/icons/inbox';
import { ProfileFrame, Row, RowGroup } from './ProfileFrame';

/** "/{nick}/profile/notifications": where notifications are switched, and that alerts are kept. */
export function NotificationsPage() {
  return (
    <ProfileFrame title="Notifications">
      <RowGroup title="Notifications">
        <Row icon={BellRing} label="Turning notifications on or off" detail="Notifications are controlled by your browser or device settings for Tavrix." />
        <Row
          icon={Inbox}
          label="Your alerts are always kept"
          detail="Every alert stays in the bell at the top of the app, even if a notification was missed."
        />
      </RowGroup>
    </ProfileFrame>
  );
}

export const Component = NotificationsPage;
