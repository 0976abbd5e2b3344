// Injected failures: the next N requests of a path answer a given status.
import type { FaultSource } from '../http/server';

interface Fault {
  path: string;
  method?: string;
  server?: string;
  status: number;
  remaining: number;
}

export class Faults implements FaultSource {
  private list: Fault[] = [];

  add(f: Fault): void {
    this.list.push(f);
  }

  clear(): void {
    this.list = [];
  }

  take(server: string, method: string, path: string): number | null {
    const f = this.list.find((x) => x.remaining > 0 && x.path === path && (!x.method || x.method === method) && (!x.server || x.server === server));
    if (!f) return null;
    f.remaining--;
    this.list = this.list.filter((x) => x.remaining > 0);
    return f.status;
  }

  pending() {
    return this.list.map((f) => ({ ...f }));
  }
}
