/** Thrown by routes that do not exist. */
export function notFound(): never {
  throw new Response(null, { status: 404, statusText: 'Not Found' });
}
