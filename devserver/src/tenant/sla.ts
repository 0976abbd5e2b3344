// SLA clocks of tickets, and the watch that raises SLA_NEARING and SLA_BREACH.
import type { Ctx } from '../context';

export function startSlaWatch(_ctx: Ctx): () => void {
  return () => {};
}
