import { Link, Outlet, useLocation, useParams } from 'react-router';
import { cx } from '../../kit/cx';

interface SectionTab {
  label: string;
  key: string;
}

interface Section {
  heading: string;
  tabs: SectionTab[];
}

export const sections: Record<'contact' | 'organization' | 'ticket', Section> = {
  contact: { heading: 'Contact Settings', tabs: [{ label: 'Custom Fields', key: 'custom-fields' }] },
  organization: {
    heading: 'Organization Settings',
    tabs: [
      { label: 'Profile', key: 'profile' },
      { label: 'Custom Fields', key: 'custom-fields' },
    ],
  },
  ticket: {
    heading: 'Ticket Settings',
    tabs: [
      { label: 'General', key: 'general' },
      { label: 'Custom Fields', key: 'custom-fields' },
    ],
  },
};

function SectionLayout({ name }: { name: keyof typeof sections }) {
  const nick = useParams().organization_nickname ?? '';
  const { pathname } = useLocation();
  const { heading, tabs } = sections[name];
  return (
    <div className="flex flex-col gap-4">
      <h1 className="text-2xl font-semibold">{heading}</h1>
      <nav aria-label={heading} className="flex gap-1 border-b border-line">
        {tabs.map((tab) => {
          const active = pathname.includes(tab.key);
          return (
            <Link
              key={tab.key}
              to={`/${encodeURIComponent(nick)}/settings/${name}/${tab.key}`}
              aria-current={active ? 'page' : undefined}
              className={cx(
                '-mb-px border-b-2 px-3 py-2 text-sm font-medium',
                active ? 'border-violet-600 text-accent-fg' : 'border-transparent text-fg-muted hover:text-slate-900',
              )}
            >
              {tab.label}
            </Link>
          );
        })}
      </nav>
      <Outlet />
    </div>
  );
}

export const sectionLayouts = {
  contact: () => <SectionLayout name="contact" />,
  organization: () => <SectionLayout name="organization" />,
  ticket: () => <SectionLayout name="ticket" />,
};
