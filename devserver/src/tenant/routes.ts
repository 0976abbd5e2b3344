// Every endpoint family of a tenant server.
import type { Ctx } from '../context';
import type { Router } from '../http/router';
import { registerSession } from './session';

export function registerTenant(ctx: Ctx, r: Router, tenant: number): void {
  registerSession(ctx, r, tenant);
}
