import { cx } from '../../kit/cx';
import { CopyButton } from './CopyButton';
import { ENDPOINTS, exampleHeaders, type EndpointDoc } from './publicApi';

/** Shown when the organization record has no server address. */
export const PLACEHOLDER_BASE_URL = 'https://your-server.example.com';

export function baseUrlOf(serverUrl: unknown): string {
  const s = typeof serverUrl === 'string' ? serverUrl.trim().replace(/\/+$/, '') : '';
  return s === '' ? PLACEHOLDER_BASE_URL : s;
}

const json = (v: unknown) => JSON.stringify(v, null, 2);

function Example({ caption, text, copyLabel }: { caption: string; text: string; copyLabel: string }) {
  return (
    <div>
      <div className="flex items-center justify-between">
        <p className="text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">{caption}</p>
        <CopyButton text={text} label={copyLabel} />
      </div>
      <pre tabIndex={0} className="max-h-72 overflow-auto rounded-md bg-slate-100 p-3 font-mono text-xs text-slate-800 dark:bg-slate-950 dark:text-slate-200">
        {text}
      </pre>
    </div>
  );
}

function EndpointCard({ e, base }: { e: EndpointDoc; base: string }) {
  const url = `${base}${e.path}`;
  const headingId = `endpoint-${e.key}`;
  return (
    <article aria-labelledby={headingId} className="space-y-3 rounded-lg border border-slate-200 p-4 dark:border-slate-700">
      <div className="flex flex-wrap items-center gap-2">
        <span
          className={cx(
            'inline-flex items-center rounded-full px-2 py-0.5 font-mono text-xs font-medium',
            e.method === 'POST' ? 'bg-violet-700 text-white' : 'bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-200',
          )}
        >
          {e.method}
        </span>
        <h3 id={headingId} className="font-semibold">
          {e.title}
        </h3>
      </div>
      <p className="text-sm text-slate-600 dark:text-slate-300">{e.description}</p>
      <div className="flex items-center gap-2 rounded-md bg-slate-50 px-3 py-1 dark:bg-slate-800">
        <code className="min-w-0 flex-1 break-all font-mono text-xs">{url}</code>
        <CopyButton text={url} label={`Copy the address of ${e.title}`} />
      </div>
      <div>
        <p className="text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">Headers</p>
        <pre className="overflow-x-auto rounded-md bg-slate-100 p-3 font-mono text-xs text-slate-800 dark:bg-slate-950 dark:text-slate-200">
          {exampleHeaders(e).join('\n')}
        </pre>
      </div>
      {e.request ? (
        <Example
          caption={e.request.kind === 'multipart' ? 'Request (multipart)' : 'Request body'}
          text={e.request.kind === 'multipart' ? e.request.text : json(e.request.body)}
          copyLabel={`Copy the request of ${e.title}`}
        />
      ) : null}
      <Example caption="Response" text={json(e.response)} copyLabel={`Copy the response of ${e.title}`} />
      {e.note ? (
        <p className="text-sm text-slate-600 dark:text-slate-300">
          <span className="font-semibold">Note:</span> {e.note}
        </p>
      ) : null}
    </article>
  );
}

/** The public API's reference, drawn from the same description devserver serves. */
export function ReferenceSection({ serverUrl }: { serverUrl: unknown }) {
  const base = baseUrlOf(serverUrl);
  return (
    <section aria-labelledby="api-reference" className="space-y-4 rounded-lg border border-slate-200 bg-white p-4 dark:border-slate-700 dark:bg-slate-900">
      <div>
        <h2 id="api-reference" className="text-lg font-semibold">
          API Reference
        </h2>
        <p className="mt-1 text-sm text-slate-600 dark:text-slate-300">
          Authenticate every request with the <code className="font-mono">Authorization</code> header. Your organization is identified automatically from the
          token.
        </p>
      </div>
      <div>
        <p className="text-sm font-medium">Base URL</p>
        <div className="mt-1 flex items-center gap-2 rounded-md bg-slate-50 px-3 py-1 dark:bg-slate-800">
          <code className="min-w-0 flex-1 break-all font-mono text-sm">{base}</code>
          <CopyButton text={base} label="Copy the base URL" />
        </div>
      </div>
      <div className="space-y-4">
        {ENDPOINTS.map((e) => (
          <EndpointCard key={e.key} e={e} base={base} />
        ))}
      </div>
    </section>
  );
}
