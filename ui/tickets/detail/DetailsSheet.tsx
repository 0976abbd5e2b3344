// The narrow layout's "Details": customer, assignee, fields, SLA, status and progress, linked work.
import { Sheet } from '../../kit/Dialog';
import { CustomFieldChips, chipValues } from '../CustomFieldChips';
import { SlaIndicators, StatusBadge } from './Badges';
import { LinkedWork } from './LinkedWork';
import { customerLabel, slaClocks, type Link, type Step, type TicketView } from './model';
import { ProgressTimeline } from './Progress';

export function DetailsSheet({
  open,
  onOpenChange,
  view,
  statusName,
  steps,
  historyLoading,
  links,
  onOpenLink,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  view: TicketView;
  statusName: string;
  steps: Step[];
  historyLoading: boolean;
  links: Link[];
  onOpenLink: (link: Link) => void;
}) {
  const customer = customerLabel(view);
  return (
    <Sheet open={open} onOpenChange={onOpenChange} title="Details">
      <div className="space-y-3 overflow-y-auto text-sm">
        {customer || view.contact_name ? (
          <section>
            <h3 className="font-semibold">Customer</h3>
            {customer ? <p>{customer}</p> : null}
            {view.contact_name ? <p>{view.contact_name}</p> : null}
          </section>
        ) : null}
        <section>
          <h3 className="font-semibold">Assigned to</h3>
          <p>{view.assignee_name || 'Unassigned'}</p>
        </section>
        {chipValues(view.custom_field_values).length > 0 ? (
          <section>
            <h3 className="font-semibold">Fields</h3>
            <CustomFieldChips values={view.custom_field_values} />
          </section>
        ) : null}
        {view.sla_policy_name || slaClocks(view).length > 0 ? (
          <section>
            <h3 className="font-semibold">SLA</h3>
            <p>{view.sla_policy_name}</p>
            <SlaIndicators sla={view} compact={false} />
          </section>
        ) : null}
        {statusName ? <StatusBadge name={statusName} /> : null}
        <section>
          <h3 className="font-semibold">Progress</h3>
          <ProgressTimeline steps={steps} loading={historyLoading} loadingText="Loading…" />
        </section>
        <LinkedWork links={links} onOpen={onOpenLink} />
      </div>
    </Sheet>
  );
}
