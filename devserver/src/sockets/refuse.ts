// A refused socket: before the upgrade there is no WebSocket yet, so the refusal is a plain HTTP
// answer with the JSON envelope, written on the raw connection, which is then closed.
import type { Duplex } from 'node:stream';
import { HttpError } from '../http/envelope';

const STATUS_TEXT: Record<number, string> = { 400: 'Bad Request', 401: 'Unauthorized', 403: 'Forbidden', 404: 'Not Found' };

export function refuseUpgrade(socket: Duplex, status: number, message: string): void {
  const body = JSON.stringify({ success: false, message });
  socket.write(
    `HTTP/1.1 ${status} ${STATUS_TEXT[status] ?? 'Error'}\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
  );
  socket.destroy();
}

/** Refuses with a request error's status and message; anything else is a plain bad request. */
export function refuseUpgradeFor(socket: Duplex, error: unknown): void {
  if (error instanceof HttpError) refuseUpgrade(socket, error.status, error.message);
  else refuseUpgrade(socket, 400, 'Bad request');
}
