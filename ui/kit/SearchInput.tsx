import { forwardRef, type InputHTMLAttributes } from 'react';
import Search from 'lucide-react/icons/search';
import { cx } from './cx';
import { Input } from './Input';

export interface SearchInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'type'> {
  /** The box's place in its toolbar. */
  wrapperClassName?: string;
}

/** A search box with the magnifier inside, at the head of a list. */
export const SearchInput = forwardRef<HTMLInputElement, SearchInputProps>(function SearchInput(
  { wrapperClassName = 'relative min-w-48 flex-1', className, ...rest },
  ref,
) {
  return (
    <div className={wrapperClassName}>
      <Search aria-hidden="true" size={16} className="pointer-events-none absolute left-3 top-1/2 -translate-y-1/2 text-fg-muted" />
      <Input ref={ref} type="search" className={cx('pl-9', className)} {...rest} />
    </div>
  );
});
