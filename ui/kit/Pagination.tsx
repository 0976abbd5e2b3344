import { Button } from './Button';

/** The page number an address's `page` holds; anything but a whole number from 1 reads as the first page. */
export function pageFromParam(value: string | null): number {
  const n = Number(value);
  return Number.isInteger(n) && n >= 1 ? n : 1;
}

export interface PaginationProps {
  page: number;
  pages: number;
  onPage: (page: number) => void;
  /** Both buttons off, e.g. while the page is still loading. */
  disabled?: boolean;
  previousText?: string;
  /** Accessible names of the buttons when their text alone is not enough. */
  labels?: { previous: string; next: string };
}

/** "Page n of m" with the previous and next buttons under a list. */
export function Pagination({ page, pages, onPage, disabled = false, previousText = 'Previous', labels }: PaginationProps) {
  return (
    <nav aria-label="Pagination" className="flex items-center justify-between gap-2 text-sm">
      <span>
        Page {page} of {pages}
      </span>
      <span className="flex gap-2">
        <Button size="sm" aria-label={labels?.previous} disabled={disabled || page <= 1} onClick={() => onPage(page - 1)}>
          {previousText}
        </Button>
        <Button size="sm" aria-label={labels?.next} disabled={disabled || page >= pages} onClick={() => onPage(page + 1)}>
          Next
        </Button>
      </span>
    </nav>
  );
}
