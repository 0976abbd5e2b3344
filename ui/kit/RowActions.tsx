import type { ReactNode } from 'react';
import { Link } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Trash2 from 'lucide-react/icons/trash';
import { Button } from './Button';

export interface RowActionsProps {
  /** The row's name, in the buttons' accessible names ("Edit {name}", "Delete {name}"). */
  name: string;
  /** Edit opens this address, or calls `onEdit`. */
  editTo?: string;
  onEdit?: () => void;
  onDelete: () => void;
  /** Icons only, for the narrow screen's cards. */
  compact?: boolean;
  /** Further actions before Edit. */
  children?: ReactNode;
}

/** The "Edit" and "Delete" actions at the end of a list row. */
export function RowActions({ name, editTo, onEdit, onDelete, compact = false, children }: RowActionsProps) {
  const label = (verb: string) => `${verb} ${name}`.trim();
  if (compact) {
    return (
      <span className="flex gap-1">
        {children}
        <Button size="icon" variant="ghost" aria-label={label('Edit')} onClick={onEdit}>
          <Pencil aria-hidden="true" size={16} />
        </Button>
        <Button size="icon" variant="ghost" className="text-red-600 dark:text-red-400" aria-label={label('Delete')} onClick={onDelete}>
          <Trash2 aria-hidden="true" size={16} />
        </Button>
      </span>
    );
  }
  return (
    <span className="inline-flex gap-1">
      {children}
      {editTo !== undefined ? (
        <Link
          to={editTo}
          aria-label={label('Edit')}
          className="inline-flex h-8 items-center gap-2 rounded-md px-3 text-sm font-medium text-fg hover:bg-surface-muted"
        >
          <Pencil aria-hidden="true" size={14} />
          Edit
        </Link>
      ) : (
        <Button size="sm" variant="ghost" aria-label={label('Edit')} onClick={onEdit}>
          <Pencil aria-hidden="true" size={14} />
          Edit
        </Button>
      )}
      <Button size="sm" variant="ghost" className="text-red-600 dark:text-red-400" aria-label={label('Delete')} onClick={onDelete}>
        <Trash2 aria-hidden="true" size={14} />
        Delete
      </Button>
    </span>
  );
}
