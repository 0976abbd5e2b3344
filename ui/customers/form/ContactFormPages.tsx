import type { ReactNode } from 'react';
import { useNavigate, useParams } from 'react-router';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import { Button } from '../../kit/Button';
import { PermissionGate } from '../../shell/PermissionGate';
import { showToast } from '../../shell/notifications/centre';
import { ContactForm } from './ContactForm';

function Page({ heading, line, back, children }: { heading: string; line: string; back: string; children: ReactNode }) {
  const navigate = useNavigate();
  return (
    <div className="mx-auto w-full max-w-5xl space-y-4 p-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-semibold">{heading}</h1>
          <p className="text-sm text-fg-muted">{line}</p>
        </div>
        <Button onClick={() => navigate(-1)}>
          {back === 'Back' ? <ArrowLeft aria-hidden="true" size={16} /> : null}
          {back}
        </Button>
      </div>
      {children}
    </div>
  );
}

/** "/{nick}/contacts/new". */
export function ContactCreateScreen() {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  return (
    <PermissionGate page="contacts">
      <Page heading="Create Contact" line="Fill in the details to add a new contact." back="Back">
        <ContactForm
          nick={nick}
          variant="create"
          onCancel={() => navigate(-1)}
          onSaved={() => {
            // The screen is left at once: the toast carries the form's success text.
            showToast('Contact created', 'success');
            navigate(`/${nick}/contacts`);
          }}
        />
      </Page>
    </PermissionGate>
  );
}

/** "/{nick}/contacts/{id}". */
export function ContactEditScreen() {
  const params = useParams();
  const nick = params.organization_nickname ?? '';
  const navigate = useNavigate();
  return (
    <PermissionGate page="contacts">
      <Page heading="Edit Contact" line="Edit existing contact details" back="← Back">
        <ContactForm
          key={params.id}
          nick={nick}
          variant="edit"
          id={params.id}
          onCancel={() => navigate(-1)}
          onSaved={() => {
            showToast('Contact updated', 'success');
            navigate(`/${nick}/contacts`);
          }}
        />
      </Page>
    </PermissionGate>
  );
}
