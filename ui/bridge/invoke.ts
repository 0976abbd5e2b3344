// Calling a host command: "plugin:{service}|{command}" with one JSON argument
// object. Results and refusals are whatever the host answers.
import { requireBridge } from './ipc';

export type InvokeArgs = Record<string, unknown>;

/**
 * The argument object as JSON data: channels become their "__CHANNEL__:{id}"
 * form and parameters left undefined are absent rather than null.
 */
function toWire(args: InvokeArgs): InvokeArgs {
  const text = JSON.stringify(args ?? {});
  const wire: unknown = text === undefined ? {} : JSON.parse(text);
  if (!wire || typeof wire !== 'object' || Array.isArray(wire)) {
    throw new TypeError('bridge arguments must be an object');
  }
  return wire as InvokeArgs;
}

/**
 * Invokes a host command. Rejects at once, without touching the bridge, when
 * the page is not inside the host. A refusal rejects with the host's error
 * value (for the host's own services, the error's text as a string).
 */
export async function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  const bridge = requireBridge(`"${cmd}"`);
  const result = await bridge.invoke(cmd, toWire(args));
  return (result === undefined ? null : result) as T;
}
