// Test helpers of the account screens.
import type { UserEvent } from '@testing-library/user-event';

/** Puts `text` into a field in one input event (typing it key by key is slow under load). */
export async function fill(user: UserEvent, field: HTMLElement, text: string): Promise<void> {
  await user.click(field);
  await user.paste(text);
}
