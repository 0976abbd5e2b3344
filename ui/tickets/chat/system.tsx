// System messages (status changes, reassignments, greetings) read as sentences.
import type { ReactNode } from 'react';

const STATUS_RE = /^Status changed from ([\s\S]+?) to ([\s\S]+)$/;
const REASSIGN_RE = /^Ticket reassigned from ([\s\S]+?) to ([\s\S]+)$/;
const GREETING_RE = /^Hello ([^\n]+),\n([\s\S]*)\nBest regards,\n([\s\S]+)$/;

export function systemText(content: string, sender?: string): ReactNode {
  let m = STATUS_RE.exec(content);
  if (m)
    return (
      <>
        {sender ? `${sender} changed status from` : 'Status changed from'} <strong>{m[1]}</strong> to <strong>{m[2]}</strong>
      </>
    );
  m = REASSIGN_RE.exec(content);
  if (m)
    return (
      <>
        Ticket reassigned from <strong>{m[1]}</strong> to <strong>{m[2]}</strong>
      </>
    );
  m = GREETING_RE.exec(content);
  if (m)
    return (
      <>
        Hello <strong>{m[1]}</strong>, {m[2].replace(/\n/g, ' ')} Best regards, <strong>{m[3]}</strong>
      </>
    );
  return content;
}
