// Small marks for the maker's social pages (drawn here; the icon set carries no brand marks).
import type { ReactElement } from 'react';

const frame = (children: ReactElement | ReactElement[]) => (
  <svg
    viewBox="0 0 24 24"
    width="18"
    height="18"
    aria-hidden="true"
    fill="none"
    stroke="currentColor"
    strokeWidth="2"
    strokeLinecap="round"
    strokeLinejoin="round"
  >
    {children}
  </svg>
);

export const socialIcons = {
  linkedin: () => frame([<rect key="b" x="3" y="3" width="18" height="18" rx="3" />, <path key="i" d="M8 10v7M8 7v.01M12 17v-4a2 2 0 0 1 4 0v4M12 10v7" />]),
  facebook: () => frame(<path d="M15 3h-2a4 4 0 0 0-4 4v3H7v4h2v7h4v-7h3l1-4h-4V7a1 1 0 0 1 1-1h2z" />),
  instagram: () =>
    frame([<rect key="b" x="3" y="3" width="18" height="18" rx="5" />, <circle key="c" cx="12" cy="12" r="4" />, <path key="d" d="M17.5 6.5v.01" />]),
  x: () => frame(<path d="M4 4l16 16M20 4L4 20" />),
  youtube: () => frame([<rect key="b" x="2" y="5" width="20" height="14" rx="4" />, <path key="p" d="M10 9l5 3-5 3z" />]),
} as const;
