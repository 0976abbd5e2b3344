import { useState } from 'react';
import Plus from 'lucide-react/icons/plus';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { ContactForm, type CreatedContact } from './ContactForm';

/** A "+" that creates a contact on the spot, in a dialog holding the contact create form. */
export function NewContactButton({ nick, onCreated }: { nick: string; onCreated: (c: CreatedContact) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button size="icon" aria-label="Create contact" title="Create contact" onClick={() => setOpen(true)}>
        <Plus aria-hidden="true" size={16} />
      </Button>
      <Dialog
        open={open}
        onOpenChange={setOpen}
        title="Create Contact"
        description="Add a new contact and select it for this ticket."
        className="max-h-[90vh] overflow-y-auto sm:max-w-4xl"
      >
        <div className="mt-4">
          {open ? (
            <ContactForm
              nick={nick}
              variant="create"
              onCancel={() => setOpen(false)}
              onSaved={(c) => {
                if (c) onCreated(c);
                setOpen(false);
              }}
            />
          ) : null}
        </div>
      </Dialog>
    </>
  );
}
