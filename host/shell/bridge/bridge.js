// Injected by the host at document start into pages of the application's own origin.
(() => {
  'use strict';
  if (window.__TAVRIX_IPC__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tavrix;
  if (!handler) return;

  const callbacks = new Map();
  let nextCallback = (crypto.getRandomValues(new Uint32Array(1))[0] % 0x3fffffff) + 1;

  function transformCallback(fn, once = false) {
    const id = nextCallback++;
    callbacks.set(id, { fn, once: once === true });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function callback(id, payload) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(payload);
  }

  async function invoke(cmd, args = {}) {
    // A JSON round trip turns channels into their handle strings and drops undefined members.
    const plain = JSON.parse(JSON.stringify(args === undefined || args === null ? {} : args));
    const text = await handler.postMessage({ cmd: String(cmd), args: plain });
    const reply = JSON.parse(text);
    if (reply.ok) return reply.value;
    throw reply.error;
  }

  const ipc = Object.freeze({ invoke, transformCallback, unregisterCallback, callback });
  Object.defineProperty(window, '__TAVRIX_IPC__', { value: ipc, enumerable: false });
  Object.defineProperty(window, '__TAVRIX_INTERNALS__', {
    value: Object.freeze({
      metadata: Object.freeze({ currentWindow: Object.freeze({ label: __TAVRIX_WINDOW_LABEL__ }) }),
      platform: 'linux',
    }),
    enumerable: false,
  });

  // The page's notification object, backed by the host's notification service.
  let permission = 'default';
  class HostNotification extends EventTarget {
    static get permission() {
      return permission;
    }

    static async requestPermission(legacyCallback) {
      let answer = 'default';
      try {
        answer = await invoke('plugin:notification|request_permission', {});
      } catch (error) {
        console.warn('[bridge] notification permission request failed', error);
      }
      permission = answer === 'granted' || answer === 'denied' ? answer : 'default';
      if (typeof legacyCallback === 'function') legacyCallback(permission);
      return permission;
    }

    constructor(title, options = {}) {
      super();
      this.title = String(title);
      this.body = options && options.body !== undefined ? String(options.body) : '';
      this.onclick = null;
      this.onclose = null;
      this.onerror = null;
      this.onshow = null;
      invoke('plugin:notification|notify', { options: { ...options, title: this.title } }).catch(
        (error) => console.warn('[bridge] notification failed', error),
      );
    }

    close() {}
  }
  Object.defineProperty(window, 'Notification', { value: HostNotification, writable: true, configurable: true });
  invoke('plugin:notification|is_permission_granted', {})
    .then((granted) => {
      if (permission !== 'default') return;
      if (granted === true) permission = 'granted';
      else if (granted === false) permission = 'denied';
    })
    .catch(() => {});

  // External links: opened with the desktop's default handler instead of inside the window.
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const target = event.target instanceof Element ? event.target.closest('a') : null;
    if (!target || !target.href) return;
    if (!(target.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(target.href, location.href);
    } catch {
      return;
    }
    if (!external.has(url.protocol)) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url.href }).catch(() => {
      window.open(url.href, '_blank', 'noopener,noreferrer');
    });
  });
})();
