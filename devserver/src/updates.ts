// The static update server: the release manifest and the files it points to.
// A manifest placed in <data>/updates/latest.json (or set by a test) is served
// as it is; otherwise one that offers the running version, so clients see
// "up to date".
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Ctx } from './context';
import { notFound, type Reply } from './http/envelope';
import type { Router } from './http/router';

export class UpdateFiles {
  manifest: unknown | null = null;
  files = new Map<string, { body: Buffer; type: string }>();
  reset() {
    this.manifest = null;
    this.files.clear();
  }
}

const NAME_RE = /^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$/;

export function registerUpdates(ctx: Ctx, r: Router, files: UpdateFiles, startedAt: number): void {
  const dir = ctx.settings.dataDir ? join(ctx.settings.dataDir, 'updates') : null;
  r.get('/downloads/desk/updater/latest.json', (): Reply => {
    if (files.manifest !== null) return { status: 200, json: files.manifest };
    if (dir && existsSync(join(dir, 'latest.json'))) {
      return { status: 200, body: readFileSync(join(dir, 'latest.json')), contentType: 'application/json' };
    }
    return {
      status: 200,
      json: {
        version: ctx.settings.version,
        notes: 'You are running the current development build.',
        pub_date: new Date(startedAt).toISOString(),
        platforms: {},
      },
    };
  });
  r.get('/downloads/desk/updater/:name', (req): Reply => {
    const name = req.params.name;
    if (!NAME_RE.test(name)) throw notFound('No such file');
    const mem = files.files.get(name);
    if (mem) return { status: 200, body: mem.body, contentType: mem.type };
    if (dir && existsSync(join(dir, name))) return { status: 200, body: readFileSync(join(dir, name)), contentType: 'application/octet-stream' };
    throw notFound('No such file');
  });
}
