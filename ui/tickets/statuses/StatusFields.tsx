import { useId } from 'react';
import { Input } from '../../kit/Input';
import { SystemStateSelect } from './StatusDialog';

/** The name and system state of a status, as the new-status and edit-status pages ask for them. */
export function StatusFields({
  name,
  onNameChange,
  systemStatus,
  onSystemStatusChange,
}: {
  name: string;
  onNameChange: (name: string) => void;
  systemStatus: string;
  onSystemStatusChange: (systemStatus: string) => void;
}) {
  const nameId = useId();
  const statusId = useId();
  return (
    <>
      <div className="space-y-1">
        <label htmlFor={nameId} className="text-sm font-medium">
          Name
        </label>
        <Input id={nameId} value={name} placeholder="Enter name" onChange={(e) => onNameChange(e.target.value)} />
      </div>
      <div className="space-y-1">
        <label htmlFor={statusId} className="text-sm font-medium">
          Status
        </label>
        <SystemStateSelect id={statusId} value={systemStatus} onChange={onSystemStatusChange} />
      </div>
    </>
  );
}
