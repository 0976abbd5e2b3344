import type { createBrowserRouter } from 'react-router';

type Router = ReturnType<typeof createBrowserRouter>;

let current: Router | null = null;

/** Registers the application's router so code outside components can navigate. */
export function setRouter(router: Router): void {
  current = router;
}

export interface NavigateOptions {
  /** Replace the current history entry. */
  replace?: boolean;
  /** Reload all data of the target, even when only the query changes. */
  reload?: boolean;
}

/** Navigates from outside a component (sign-out, palette results); falls back to a page load without a router. */
export async function navigateTo(to: string, options: NavigateOptions = {}): Promise<void> {
  if (!current) {
    if (options.replace) window.location.replace(to);
    else window.location.assign(to);
    return;
  }
  await current.navigate(to, { replace: options.replace });
  if (options.reload) await current.revalidate();
}
