import type { RouteObject } from 'react-router';

/** The WhatsApp channel page, relative to "/{nick}/settings". */
export const whatsappRoute: RouteObject = { path: 'whatsapp', lazy: () => import('./WhatsAppPage') };
