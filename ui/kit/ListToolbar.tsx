import Plus from 'lucide-react/icons/plus';
import { Button } from './Button';
import { SearchInput, type SearchInputProps } from './SearchInput';

export interface ListToolbarProps {
  /** The page's heading; the header's breadcrumb shows the title, so it is for screen readers. */
  title: string;
  /** The search box: its name, placeholder, value and handlers. */
  search: SearchInputProps;
  /** The count beside it ("12 total", "Total: 12"). */
  total: string;
  /** The button that adds a row. */
  create: string;
  onCreate: () => void;
}

/** The head of a settings-style list: search box, count and create button. */
export function ListToolbar({ title, search, total, create, onCreate }: ListToolbarProps) {
  return (
    <>
      <h1 className="sr-only">{title}</h1>
      <div className="flex flex-wrap items-center gap-3">
        <SearchInput {...search} />
        <span className="text-sm text-fg-muted">{total}</span>
        <Button variant="primary" onClick={onCreate}>
          <Plus aria-hidden="true" size={16} />
          {create}
        </Button>
      </div>
    </>
  );
}
