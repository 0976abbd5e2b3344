import { replace, type LoaderFunctionArgs, type RouteObject } from 'react-router';
import { RootLayout, StartingUp } from './RootLayout';
import { notFound } from './notFound';
import { lazyModule } from '../kit/lazyModule';
import { accountRoutes, signUpRoutes, startRoute } from '../account/routes';
import { slaPolicyRoutes, ticketRoutes, ticketStatusRoutes } from '../tickets/routes';
import { roleRoutes } from '../team/roles/routes';
import { agentRoutes } from '../team/agents/routes';
import { customFieldRoutes } from '../custom-fields/routes';
import { contactRoutes } from '../customers/routes';
import { dashboardRoutes } from '../reports/dashboard/routes';
import { insightsRoutes } from '../reports/insights/routes';
import { ticketSettingsRoutes } from '../tickets/settings/routes';
import { ticketReportRoutes } from '../reports/ticket/routes';
import { participantReportRoutes } from '../reports/participants/routes';
import { agentReportRoutes } from '../reports/agents/routes';
import { whatsappRoute } from '../settings/whatsapp/routes';
import { apiIntegrationRoute } from '../settings/api-integration/routes';
import { profileRoutes } from '../account/profile/routes';
import { helpRoutes } from '../settings/help/routes';
import { knowledgeBaseRoutes } from '../settings/knowledge-base/routes';
import { attributeRoutes } from '../customers/attributes/routes';
import { storageRoutes } from '../settings/storage/routes';
import { organizationProfileRoute } from '../settings/organization/routes';
import { organizationRoutes } from '../customers/organizations/routes';
import { contactViewRoutes } from './contact-views/routes';

/*
 * The route table. Every screen is its own lazily loaded module that exports `Component` (and may
 * export `loader`, `ErrorBoundary` or `handle`), so the first page carries only the root layout.
 * A feature adds its screens to one of the lists below; paths without a screen end on the 404 page.
 */

/** Screens outside the workspace, inside the root layout only ("/login", "/otp", …). */
export const publicScreens: RouteObject[] = [...accountRoutes];

/** The sign-up screen ("signup"), inside its tooltip-timing layout. */
export const signUpScreens: RouteObject[] = [...signUpRoutes];

/** Workspace screens, relative to "/{nick}" ("dashboard", "tickets/:id", …). */
export const workspaceScreens: RouteObject[] = [
  ...dashboardRoutes,
  ...insightsRoutes,
  ...ticketStatusRoutes,
  ...ticketRoutes,
  ...slaPolicyRoutes,
  ...roleRoutes,
  ...agentRoutes,
  ...contactRoutes,
  ...profileRoutes,
  ...helpRoutes,
  ...ticketReportRoutes,
  ...participantReportRoutes,
  ...agentReportRoutes,
  ...storageRoutes,
  ...organizationRoutes,
  ...contactViewRoutes,
  ...knowledgeBaseRoutes,
];

/** Screens of the three settings sections and the other settings pages, relative to "/{nick}/settings/{section}". */
export const settingsScreens: { contact: RouteObject[]; organization: RouteObject[]; ticket: RouteObject[]; other: RouteObject[] } = {
  contact: [customFieldRoutes.contact],
  organization: [organizationProfileRoute, customFieldRoutes.organization],
  ticket: [...ticketSettingsRoutes, customFieldRoutes.ticket],
  // Relative to "/{nick}/settings": "attribute", "api-integration", "whatsapp".
  other: [whatsappRoute, apiIntegrationRoute, ...attributeRoutes],
};

// A start that goes well never shows the error page: its code comes when a route fails.
const errorPage = lazyModule(() => import('./ErrorPage'), 'the error page');

function ErrorPage() {
  const loaded = errorPage.use(true);
  return loaded ? <loaded.ErrorPage /> : null;
}

function redirectTo(section: string, page: string) {
  return ({ params }: LoaderFunctionArgs) => replace(`/${encodeURIComponent(params.organization_nickname ?? '')}/settings/${section}/${page}`);
}

const section = (name: 'contact' | 'organization' | 'ticket') => async () => {
  const { sectionLayouts } = await import('./settings/SectionLayout');
  return { Component: sectionLayouts[name] };
};

export function buildRoutes(): RouteObject[] {
  return [
    {
      id: 'root',
      path: '/',
      Component: RootLayout,
      ErrorBoundary: ErrorPage,
      HydrateFallback: StartingUp,
      children: [
        startRoute,
        { path: 'contact', lazy: () => import('./ContactPage') },
        ...publicScreens,
        { lazy: () => import('./SignUpLayout'), children: signUpScreens },
        {
          id: 'workspace',
          path: ':organization_nickname',
          lazy: () => import('./workspace/WorkspaceLayout'),
          children: [
            {
              // Errors of workspace screens show inside the layout, so the navigation stays usable.
              ErrorBoundary: ErrorPage,
              children: [
                { index: true, loader: notFound },
                { path: 'account', lazy: () => import('./workspace/AccountPage') },
                {
                  path: 'settings',
                  lazy: () => import('./settings/SettingsLayout'),
                  children: [
                    { index: true, loader: notFound },
                    {
                      path: 'contact',
                      lazy: section('contact'),
                      children: [{ index: true, loader: redirectTo('contact', 'custom-fields') }, ...settingsScreens.contact],
                    },
                    {
                      path: 'organization',
                      lazy: section('organization'),
                      children: [{ index: true, loader: redirectTo('organization', 'profile') }, ...settingsScreens.organization],
                    },
                    {
                      path: 'ticket',
                      lazy: section('ticket'),
                      children: [{ index: true, loader: redirectTo('ticket', 'general') }, ...settingsScreens.ticket],
                    },
                    ...settingsScreens.other,
                  ],
                },
                ...workspaceScreens,
                { path: '*', loader: notFound },
              ],
            },
          ],
        },
        { path: '*', loader: notFound },
      ],
    },
  ];
}
