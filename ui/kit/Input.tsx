import { forwardRef, type InputHTMLAttributes } from 'react';
import { cx } from './cx';

export const Input = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(function Input({ className, ...rest }, ref) {
  return (
    <input
      ref={ref}
      className={cx(
        'h-10 w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg placeholder:text-fg-muted focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus disabled:opacity-60',
        className,
      )}
      {...rest}
    />
  );
});
