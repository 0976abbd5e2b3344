// The "stall" test control: while it is on, every answer and socket frame of
// the tenant servers is held (nothing is closed), so a test sees a server
// that has stopped responding; releasing it lets everything through in order.
import type { Ctx } from '../context';

export class Stall {
  private held: (() => void)[] | null = null;

  get active(): boolean {
    return this.held !== null;
  }

  start(): void {
    this.held ??= [];
  }

  /** Runs the job now, or when the stall is released. */
  run(job: () => void): void {
    if (this.held) this.held.push(job);
    else job();
  }

  /** Resolves at once, or when the stall is released. */
  wait(): Promise<void> {
    return new Promise((resolve) => this.run(resolve));
  }

  /** Lets everything held through, oldest first; the number of held jobs. */
  release(): number {
    const held = this.held ?? [];
    this.held = null;
    for (const job of held) job();
    return held.length;
  }
}

const stalls = new WeakMap<Ctx, Stall>();

export function stallOf(ctx: Ctx): Stall {
  let s = stalls.get(ctx);
  if (!s) {
    s = new Stall();
    stalls.set(ctx, s);
  }
  return s;
}
