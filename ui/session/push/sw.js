// The web build's service worker: shows pushed notifications while no window
// of the application is visible, and opens their target when clicked. It
// caches nothing.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

function notificationOptions(payload) {
  const data = payload && typeof payload.data === 'object' && payload.data !== null ? payload.data : {};
  const options = { body: typeof payload.body === 'string' ? payload.body : '', icon: '/tavrix-logo.png', badge: '/tavrix-logo.png', data };
  if (data.ticket_id !== undefined && data.ticket_id !== null && data.ticket_id !== '') {
    options.tag = `ticket-${data.ticket_id}`;
    options.renotify = true;
  }
  if (typeof data.type === 'string' && data.type.startsWith('SLA')) options.requireInteraction = true;
  return options;
}

async function showPushed(payload) {
  const windows = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  // A visible window has shown its own toast already.
  if (windows.some((w) => w.visibilityState === 'visible')) return;
  const title = typeof payload.title === 'string' && payload.title !== '' ? payload.title : 'Tavrix';
  await self.registration.showNotification(title, notificationOptions(payload));
}

self.addEventListener('push', (event) => {
  if (!event.data) return;
  let payload;
  try {
    payload = event.data.json();
  } catch {
    payload = { title: 'Tavrix', body: event.data.text() };
  }
  if (!payload || typeof payload !== 'object') payload = { title: 'Tavrix', body: String(payload) };
  event.waitUntil(showPushed(payload));
});

/** Focuses a window of the application on the notification's target (only ever our own origin), or opens one. */
async function openNotificationTarget(data) {
  let target = new URL('/', self.location.origin);
  try {
    if (data && typeof data.url === 'string') target = new URL(data.url, self.location.origin);
  } catch {
    // an unreadable address opens the start
  }
  if (target.origin !== self.location.origin) target = new URL('/', self.location.origin);
  const windows = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const win = windows.find((w) => typeof w.focus === 'function');
  if (!win) return self.clients.openWindow(target.href);
  try {
    await win.focus();
  } catch {
    // focusing needs the click's activation; the window is still taken to the target
  }
  if (win.url !== target.href) {
    try {
      await win.navigate(target.href);
    } catch {
      // a window that can't be navigated stays where it is
    }
  }
  return win;
}

self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(openNotificationTarget(event.notification.data));
});
