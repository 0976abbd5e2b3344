// Records the object store's size for attachments stored without one, so the
// storage figures count them. Usage: npm run -w devserver backfill-sizes -- [--data DIR]
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { Store } from '../db/store';
import { defaultDataDir } from '../server';
import { ObjectStore } from './objectStore';

export function backfillSizes(store: Store, objects: ObjectStore): { sized: number; missing: number } {
  const rows = store.all<{ id: string; storage_key: string | null }>('SELECT id, storage_key FROM attachments WHERE size_bytes IS NULL');
  let sized = 0;
  return store.tx(() => {
    for (const r of rows) {
      const meta = r.storage_key ? objects.stat(r.storage_key) : null;
      if (!meta) continue;
      store.run('UPDATE attachments SET size_bytes = ? WHERE id = ?', meta.size, r.id);
      sized++;
    }
    return { sized, missing: rows.length - sized };
  });
}

function main() {
  const args = process.argv.slice(2);
  const ok = args.length === 0 || (args.length === 2 && args[0] === '--data' && args[1] !== '');
  if (!ok) {
    console.error('usage: backfill-sizes [--data DIR]');
    process.exit(2);
  }
  const dir = args.length === 2 ? args[1] : defaultDataDir();
  if (!existsSync(join(dir, 'devserver.sqlite'))) {
    console.error(`backfill-sizes: no devserver data in ${dir}`);
    process.exit(1);
  }
  const store = Store.open(join(dir, 'devserver.sqlite'));
  const objects = new ObjectStore(dir, Date.now, new Set());
  const { sized, missing } = backfillSizes(store, objects);
  console.log(
    `backfill-sizes: recorded ${sized} size${sized === 1 ? '' : 's'}; ${missing} attachment${missing === 1 ? '' : 's'} without a stored file left unsized`,
  );
}

if (process.argv[1] && /backfillSizes\.ts$/.test(process.argv[1])) main();
