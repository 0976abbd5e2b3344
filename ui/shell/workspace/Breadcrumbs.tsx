import { Fragment } from 'react';
import { Link, useLocation } from 'react-router';
import { ChevronRight } from 'lucide-react';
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
              {index > 0 ? <ChevronRight size={14} className="shrink-0 text-slate-400" aria-hidden="true" /> : null}
              <li className="min-w-0 truncate">
                {last ? (
                  <span aria-current="page" className="font-medium text-slate-900 dark:text-slate-100">
                    {crumb.label}
                  </span>
                ) : (
                  <Link to={crumb.href} className="text-slate-500 hover:text-slate-900 dark:text-slate-400 dark:hover:text-slate-100">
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
