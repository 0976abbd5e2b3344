// One detail controller per screen and organization; the shown ticket follows `ticketId`.
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { showToast } from '../ui';
import { DetailController, type DetailState } from './controller';

export function useTicketDetail(nick: string, ticketId: string): { ctl: DetailController; state: DetailState } {
  const ctl = useMemo(() => new DetailController(nick, { notify: showToast }), [nick]);
  useEffect(() => {
    if (!nick) return;
    ctl.start();
    return () => ctl.stop();
  }, [ctl, nick]);
  useEffect(() => {
    if (nick) void ctl.load(ticketId);
  }, [ctl, nick, ticketId]);
  const state = useSyncExternalStore(ctl.subscribe, ctl.get, ctl.get);
  return { ctl, state };
}
