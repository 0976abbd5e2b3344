import { Fragment } from 'react';
import { Link, useLocation } from 'react-router';
import ChevronRight from 'lucide-react/icons/chevron-right';
import { breadcrumbs } from './navigation';

export function Breadcrumbs() {
  const { pathname, search } = useLocation();
  const crumbs = breadcrumbs(pathname, search);
  if (crumbs.length === 0) return null;
  return (
    <nav aria-label="Breadcrumb" className="min-w-0">
      <ol className="flex min-w-0 items-center gap-1 text-sm">
        {crumbs.map((crumb, index) => {
          const last = index === crumbs.length - 1;
          return (
            <Fragment key={crumb.href}>
              {index > 0 ? <ChevronRight size={14} className="shrink-0 text-fg-muted" aria-hidden="true" /> : null}
              <li className="min-w-0 truncate">
                {last ? (
                  <span aria-current="page" className="font-medium text-fg">
                    {crumb.label}
                  </span>
                ) : (
                  <Link to={crumb.href} className="text-fg-muted hover:text-slate-900 dark:hover:text-slate-100">
                    {crumb.label}
                  </Link>
                )}
              </li>
            </Fragment>
          );
        })}
      </ol>
    </nav>
  );
}
