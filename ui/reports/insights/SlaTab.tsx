// The SLA tab: compliance per policy and the latest breaches, for first
// response and for resolution.
import { Link } from 'react-router';
import { cx } from '../../kit/cx';
import { Table, Td, Th } from '../../kit/Table';
import { Gauge, MUTED, Panel, Pill } from './pieces';
import type { Breach, PolicyCompliance, SlaInsight } from './record';

export function policyHealth(compliance: number): { label: 'Healthy' | 'Warning' | 'Critical'; color: string; tone: 'green' | 'amber' | 'red' } {
  if (compliance >= 90) return { label: 'Healthy', color: '#10b981', tone: 'green' };
  if (compliance >= 70) return { label: 'Warning', color: '#f59e0b', tone: 'amber' };
  return { label: 'Critical', color: '#ef4444', tone: 'red' };
}

/** The plain mean of the policies' compliance, rounded; null without policies. */
export function meanCompliance(policies: PolicyCompliance[]): number | null {
  if (policies.length === 0) return null;
  return Math.round(policies.reduce((n, p) => n + p.compliance, 0) / policies.length);
}

interface Texts {
  heading: string;
  subtitle: string;
  line: (x: number) => string;
  breachTitle: string;
  breachSubtitle: string;
}

const RESPONSE: Texts = {
  heading: 'SLA Compliance',
  subtitle: 'First response time adherence per SLA',
  line: (x) => `${x}% of tickets responded within SLA`,
  breachTitle: 'Recent SLA Breaches',
  breachSubtitle: 'Tickets that exceeded SLA response time',
};

const RESOLUTION: Texts = {
  heading: 'Resolution SLA Compliance',
  subtitle: 'Resolution time adherence per SLA',
  line: (x) => `${x}% of tickets resolved within SLA`,
  breachTitle: 'Recent Resolution SLA Breaches',
  breachSubtitle: 'Tickets that exceeded SLA resolution time',
};

export function SlaTab({ nick, record }: { nick: string; record: SlaInsight }) {
  return (
    <div className="space-y-6">
      <Section nick={nick} texts={RESPONSE} policies={record.compliance} breaches={record.breaches} />
      <Section nick={nick} texts={RESOLUTION} policies={record.resolution_compliance} breaches={record.resolution_breaches} />
    </div>
  );
}

function Section({ nick, texts, policies, breaches }: { nick: string; texts: Texts; policies: PolicyCompliance[]; breaches: Breach[] }) {
  const mean = meanCompliance(policies);
  return (
    <section aria-label={texts.heading} className="space-y-3">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-base font-semibold">{texts.heading}</h2>
        {mean !== null && <Pill tone="violet">{`Avg ${mean}%`}</Pill>}
      </div>
      <div className="grid gap-4 lg:grid-cols-2">
        <Panel title="Compliance by Policy" label={`${texts.heading} by policy`} subtitle={texts.subtitle}>
          {policies.length === 0 ? (
            <div className="py-6 text-center">
              <p aria-hidden="true" className="text-2xl">
                ⏱️
              </p>
              <p className="font-medium">No SLA policies found</p>
              <p className={cx('text-sm', MUTED)}>Create SLA policies to track compliance</p>
              <Link to={`/${encodeURIComponent(nick)}/sla-policies`} className="mt-2 inline-block text-sm text-accent-fg underline">
                Create SLA Policy →
              </Link>
            </div>
          ) : (
            <ul className="space-y-3">
              {policies.map((p, i) => {
                const pct = Math.min(100, Math.max(0, Math.round(p.compliance)));
                const h = policyHealth(p.compliance);
                return (
                  <li key={`${p.name}${i}`} className="flex items-center gap-3">
                    <Gauge label={p.name} pct={pct} color={h.color} />
                    <div className="min-w-0 flex-1">
                      <div className="flex items-center justify-between gap-2">
                        <span className="truncate font-medium">{p.name}</span>
                        <Pill tone={h.tone}>{h.label}</Pill>
                      </div>
                      <div aria-hidden="true" className="mt-1 h-1.5 overflow-hidden rounded-full bg-slate-100 dark:bg-slate-800">
                        <div className="h-full rounded-full" style={{ width: `${pct}%`, backgroundColor: h.color }} />
                      </div>
                      <p className={cx('mt-1 text-xs', MUTED)}>{texts.line(pct)}</p>
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </Panel>
        <Panel title={texts.breachTitle} subtitle={texts.breachSubtitle} badge={breaches.length > 0 ? <Pill tone="red">{breaches.length}</Pill> : undefined}>
          {breaches.length === 0 ? (
            <div className="py-6 text-center">
              <p aria-hidden="true" className="text-2xl">
                🎉
              </p>
              <p className="font-medium">No breaches found!</p>
              <p className={cx('text-sm', MUTED)}>All tickets are within SLA limits</p>
            </div>
          ) : (
            <Table>
              <thead>
                <tr>
                  {['Ticket', 'Agent', 'Policy', 'Over by'].map((h) => (
                    <Th key={h}>{h}</Th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {breaches.map((b, i) => (
                  <tr key={`${b.ticket}${i}`}>
                    <Td className="font-medium">{b.ticket}</Td>
                    <Td>{b.agent}</Td>
                    <Td>{b.policy}</Td>
                    <Td className="text-red-700 dark:text-red-400">{b.breached_by}</Td>
                  </tr>
                ))}
              </tbody>
            </Table>
          )}
        </Panel>
      </div>
    </section>
  );
}
