/** The first path segment of the current route: the workspace's nickname, or "" outside one. */
export function currentNickname(path: string = typeof window === 'undefined' ? '' : window.location.pathname): string {
  const first = path.split('/').find((segment) => segment !== '') ?? '';
  try {
    return decodeURIComponent(first);
  } catch {
    return first;
  }
}

/** The address of a ticket's page in a workspace. */
export function ticketPath(nick: string, ticketId: string): string {
  return `/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(ticketId)}`;
}
