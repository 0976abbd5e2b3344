// Command line: npm run -w devserver start -- [--memory] [--test] [--auth-port N]
//   [--tenant-port N --tenant-port M] [--data DIR] [--allow-origin ORIGIN] [--host H]
import { startDevServer, type DevServerOptions } from './server';

function usage(message: string): never {
  console.error(`devserver: ${message}`);
  console.error('usage: devserver [--memory] [--test] [--auth-port N] [--tenant-port N --tenant-port M] [--data DIR] [--allow-origin ORIGIN]');
  process.exit(2);
}

function port(text: string | undefined, flag: string): number {
  if (text === undefined || !/^\d{1,5}$/.test(text) || Number(text) > 65535) usage(`${flag} needs a port number`);
  return Number(text);
}

export function parseArgs(argv: string[]): DevServerOptions {
  const o: DevServerOptions = {};
  const tenantPorts: number[] = [];
  const origins: string[] = [];
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const [flag, inline] = a.includes('=') ? [a.slice(0, a.indexOf('=')), a.slice(a.indexOf('=') + 1)] : [a, undefined];
    const value = () => inline ?? argv[++i];
    switch (flag) {
      case '--memory':
        o.memory = true;
        break;
      case '--test':
        o.test = true;
        break;
      case '--auth-port':
        o.authPort = port(value(), flag);
        break;
      case '--tenant-port':
        tenantPorts.push(port(value(), flag));
        break;
      case '--data': {
        const d = value();
        if (!d) usage('--data needs a directory');
        o.dataDir = d;
        break;
      }
      case '--host': {
        const h = value();
        if (!h) usage('--host needs an address');
        o.host = h;
        break;
      }
      case '--allow-origin': {
        const v = value();
        if (!v || !/^[a-z][a-z0-9+.-]*:\/\/[^/\s]+$/i.test(v)) usage('--allow-origin needs an origin such as http://127.0.0.1:3000');
        origins.push(v);
        break;
      }
      case '--help':
      case '-h':
        usage('help');
      // falls through (usage exits)
      default:
        usage(`unknown argument ${a}`);
    }
  }
  if (tenantPorts.length) o.tenantPorts = tenantPorts;
  if (origins.length) {
    if (!o.test) usage('--allow-origin is only accepted together with --test');
    o.allowOrigins = origins;
  }
  return o;
}

async function main() {
  const t0 = performance.now();
  const options = parseArgs(process.argv.slice(2));
  const server = await startDevServer(options);
  const ms = Math.round(performance.now() - t0);
  console.log(
    `devserver ready: auth ${server.authUrl} tenants ${server.tenantUrls.join(' ')} data ${server.dataDir ?? 'memory'}${options.test ? ' test-controls' : ''} (${ms} ms)`,
  );
  let stopping = false;
  const stop = async () => {
    if (stopping) return;
    stopping = true;
    await server.close();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

main().catch((e) => {
  console.error(`devserver: failed to start: ${(e as Error).message}`);
  process.exit(1);
});
