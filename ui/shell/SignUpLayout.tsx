import { Outlet } from 'react-router';
import { Tooltip } from 'radix-ui';

/** The sign-up screen's tooltips wait 700 ms, and 300 ms once one has been shown. */
export function Component() {
  return (
    <Tooltip.Provider delayDuration={700} skipDelayDuration={300}>
      <Outlet />
    </Tooltip.Provider>
  );
}
