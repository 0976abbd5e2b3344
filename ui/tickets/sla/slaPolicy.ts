// The SLA policy record, how its times and priority read on the screen, and
// the form's conversions to and from the record.
import { dataOf, listItems, optionalNumber } from '../../session';
import { PRIORITY_LABELS } from '../ticket';

export interface SlaPolicy {
  id: string;
  name: string;
  priority?: number | null;
  response_time?: number | null;
  resolution_time?: number | null;
  only_in_business_hours?: boolean;
  warn_before_minutes?: number | null;
  organization_id?: string;
}

export interface SlaPolicyBody {
  name: string;
  only_in_business_hours: boolean;
  priority: number;
  resolution_time: number;
  response_time: number;
  warn_before_minutes: number;
  organization_id: string;
}

export type TimeUnit = 'minutes' | 'hours';

export interface SlaFormValues {
  /** The policy being edited; none when creating. */
  id?: string;
  name: string;
  /** "" until a priority is chosen, else "0".."3". */
  priority: string;
  responseTime: string;
  responseUnit: TimeUnit;
  resolutionTime: string;
  resolutionUnit: TimeUnit;
  warnBefore: string;
  onlyInBusinessHours: boolean;
}

export const DEFAULT_WARN_MINUTES = 60;

export const EMPTY_SLA_FORM: SlaFormValues = {
  name: '',
  priority: '',
  responseTime: '',
  responseUnit: 'minutes',
  resolutionTime: '',
  resolutionUnit: 'minutes',
  warnBefore: String(DEFAULT_WARN_MINUTES),
  onlyInBusinessHours: false,
};

export type PriorityTone = 'low' | 'medium' | 'high' | 'urgent' | 'none';

/** The priority badge: its label and colour ("-" without a priority, "Unknown" outside 0..3). */
export function priorityBadge(priority: unknown): { label: string; tone: PriorityTone } {
  if (priority === null || priority === undefined || priority === '') return { label: '-', tone: 'none' };
  const n = optionalNumber(priority);
  if (n === undefined || !Number.isInteger(n) || n < 0 || n > 3) return { label: 'Unknown', tone: 'none' };
  return { label: PRIORITY_LABELS[n], tone: (['low', 'medium', 'high', 'urgent'] as const)[n] };
}

/** A target time as the list shows it: "30 minutes", "1 hour", "1.5 hours"; "-" when missing. */
export function formatPolicyTime(minutes: unknown): string {
  const m = optionalNumber(minutes);
  if (m === undefined) return '-';
  if (m >= 60) {
    const h = Math.round((m / 60) * 100) / 100;
    return `${h} ${h > 1 ? 'hours' : 'hour'}`;
  }
  return `${m} ${m > 1 ? 'minutes' : 'minute'}`;
}

/** A stored time in the form: whole hours read in hours, anything else in minutes. */
export function timeToForm(minutes: unknown): { value: string; unit: TimeUnit } {
  const m = optionalNumber(minutes);
  if (m === undefined) return { value: '', unit: 'minutes' };
  if (m >= 60 && m % 60 === 0) return { value: String(m / 60), unit: 'hours' };
  return { value: String(m), unit: 'minutes' };
}

export function timeToMinutes(value: string, unit: TimeUnit): number {
  const n = Number(value.trim() === '' ? NaN : value);
  if (!Number.isFinite(n)) return 0;
  return Math.round(unit === 'hours' ? n * 60 : n);
}

/** The warning lead to send: the entered number unless it is 0 or not a number (then 60), never below 1. */
export function warnLead(value: string): number {
  const n = value.trim() === '' ? NaN : Number(value);
  if (!Number.isFinite(n) || n === 0) return DEFAULT_WARN_MINUTES;
  return Math.max(1, Math.round(n));
}

/** The form filled from a loaded policy. */
export function policyToForm(p: SlaPolicy): SlaFormValues {
  const response = timeToForm(p.response_time);
  const resolution = timeToForm(p.resolution_time);
  const warn = optionalNumber(p.warn_before_minutes);
  const priority = optionalNumber(p.priority);
  return {
    id: p.id,
    name: p.name ?? '',
    priority: priority === undefined ? '' : String(priority),
    responseTime: response.value,
    responseUnit: response.unit,
    resolutionTime: resolution.value,
    resolutionUnit: resolution.unit,
    warnBefore: String(warn === undefined || warn === 0 ? DEFAULT_WARN_MINUTES : warn),
    onlyInBusinessHours: p.only_in_business_hours === true,
  };
}

/** The request body of a save; null when no priority is chosen. */
export function formToBody(form: SlaFormValues, organizationId: string): SlaPolicyBody | null {
  if (form.priority === '') return null;
  return {
    name: form.name,
    only_in_business_hours: form.onlyInBusinessHours,
    priority: parseInt(form.priority, 10),
    resolution_time: timeToMinutes(form.resolutionTime, form.resolutionUnit),
    response_time: timeToMinutes(form.responseTime, form.responseUnit),
    warn_before_minutes: warnLead(form.warnBefore),
    organization_id: organizationId,
  };
}

function readPolicy(raw: unknown): SlaPolicy | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  if (r.id === undefined || r.id === null) return null;
  return { ...(r as object), id: String(r.id), name: typeof r.name === 'string' ? r.name : '' } as SlaPolicy;
}

/** The policies of a list answer (`data`, or `data.items`). */
export function readPolicyList(body: unknown): SlaPolicy[] {
  return listItems(body)
    .map(readPolicy)
    .filter((p): p is SlaPolicy => p !== null);
}

/** The policy of a read answer (`data`, or the body itself). */
export function readPolicyAnswer(body: unknown): SlaPolicy | null {
  return readPolicy(dataOf(body));
}
