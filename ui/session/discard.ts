/**
 * Lets go of an answer whose body nobody will read. An unread body keeps its connection busy
 * until the answer is collected, and the browser counts the request as still loading.
 */
export function discard(res: Response): void {
  if (res.bodyUsed || !res.body) return;
  res.body.cancel().catch(() => undefined);
}
