// What a failed request shows. Every screen turns answers and thrown failures into text here, so
// the same failure reads the same everywhere, and a request its caller aborted is no failure.
import { messageOf } from './envelope';

/** The answer's `message` when it has one, else the fallback. */
export function answerMessage(answer: { body: unknown }, fallback: string): string {
  return messageOf(answer.body) ?? fallback;
}

/** The text of a thrown failure, else the fallback. */
export function thrownMessage(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

/** True for the failure of a request ended by its own signal. */
export function isAbort(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

/** The text of a thrown failure (else the fallback); null when the request was aborted. */
export function failureMessage(error: unknown, fallback: string): string | null {
  return isAbort(error) ? null : thrownMessage(error, fallback);
}
