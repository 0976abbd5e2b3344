// The team record and how its members read.
import { anyText } from '../../session';

export interface TeamMember {
  id: string;
  name?: string;
  email?: string;
}

export interface Team {
  id: string;
  name: string;
  member_count: number;
  members: TeamMember[];
}

export const TEAM_NAME_MAX = 100;

/** Reads a team from an answer, tolerating missing members. */
export function readTeam(value: unknown): Team | null {
  if (typeof value !== 'object' || value === null) return null;
  const t = value as Record<string, unknown>;
  if (t.id === undefined || t.id === null) return null;
  const members = Array.isArray(t.members) ? (t.members as TeamMember[]).filter((m) => m && m.id !== undefined).map((m) => ({ ...m, id: String(m.id) })) : [];
  const count = Number(t.member_count);
  return { id: anyText(t.id), name: anyText(t.name), member_count: Number.isFinite(count) ? count : members.length, members };
}

/** The line under a team's name: member names (else emails), or "No members" when the count is 0. */
export function memberLine(team: Team): string {
  if (team.member_count === 0) return 'No members';
  return team.members.map((m) => (m.name && m.name.trim() !== '' ? m.name : (m.email ?? ''))).join(', ');
}
