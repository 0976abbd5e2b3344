// Every endpoint family of a tenant server.
import type { Ctx } from '../context';
import type { Router } from '../http/router';
import { registerProjects } from '../projects/routes';
import { registerAgents } from './agents';
import { registerAttributes } from './attributes';
import { registerChat } from './chat';
import { registerContacts } from './contacts';
import { registerContactWrites } from './contactWrite';
import { registerCustomerOrgs } from './customerOrgs';
import { registerCountries } from './countries';
import { registerCustomFields } from './customFields';
import { registerDashboard } from './dashboard';
import { registerLinks } from './links';
import { registerParticipantReport } from './participantReport';
import { registerParticipants } from './participants';
import { registerPeople } from './people';
import { registerReport } from './report';
import { registerRoles } from './roles';
import { registerSession } from './session';
import { registerSlaPolicies } from './slaPolicies';
import { registerStatuses } from './statuses';
import { registerTeams } from './teams';
import { registerTickets } from './tickets';
import { registerTicketSettings } from './ticketSettings';
import { registerSavedReplies } from './savedReplies';
import { registerWhatsApp } from '../whatsapp/webhook';
import { registerDevices } from './devices';

export function registerTenant(ctx: Ctx, r: Router, tenant: number): void {
  registerSession(ctx, r, tenant);
  registerChat(ctx, r, tenant);
  // Before the tickets family, whose "/api/tickets/:id" would take "report" as an id.
  registerReport(ctx, r, tenant);
  registerParticipantReport(ctx, r, tenant);
  registerTickets(ctx, r, tenant);
  registerDashboard(ctx, r, tenant);
  registerStatuses(ctx, r, tenant);
  registerPeople(ctx, r, tenant);
  registerAgents(ctx, r, tenant);
  registerTeams(ctx, r, tenant);
  registerCustomFields(ctx, r, tenant);
  registerSlaPolicies(ctx, r, tenant);
  registerRoles(ctx, r, tenant);
  registerContacts(ctx, r, tenant);
  registerTicketSettings(ctx, r, tenant);
  registerSavedReplies(ctx, r, tenant);
  registerParticipants(ctx, r, tenant);
  registerLinks(ctx, r, tenant);
  registerProjects(ctx, r, tenant);
  registerWhatsApp(ctx, r, tenant);
  registerDevices(ctx, r, tenant);
  registerCountries(ctx, r, tenant);
  registerAttributes(ctx, r, tenant);
  registerContactWrites(ctx, r, tenant);
  registerCustomerOrgs(ctx, r, tenant);
}
