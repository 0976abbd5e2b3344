// Runs in the page before its scripts (kept as plain script so no build helper leaks into it).
// Records when every list answer's body is read, every click, and every change of the rows shown, with
// the time of the frame that follows (also as marks, to find them in a timeline): rAF runs before that frame's style, layout and paint, and
// a message posted from it runs once the frame's main-thread work is done.
(() => {
  const bench = { answers: [], clicks: [], frames: [] };
  window.__bench = bench;
  // A page already seen is shown from the list's cache at once: then the click is the start.
  window.addEventListener(
    'click',
    (e) => {
      bench.clicks.push(e.timeStamp);
      performance.mark('list-click', { startTime: e.timeStamp });
    },
    true,
  );
  const lists = new Set(['/api/tickets', '/api/tickets/unread', '/api/tickets/search']);
  // The answer has arrived when its body is in the page's hands: the request client reads every
  // answer as text. (Resource timing's end can be stamped after the page already has the body.)
  const text = Response.prototype.text;
  Response.prototype.text = function () {
    const body = text.call(this);
    const url = new URL(this.url);
    if (lists.has(url.pathname))
      body.then(() => {
        bench.answers.push({ path: url.pathname + url.search, end: performance.now() });
        performance.mark('list-answer');
      });
    return body;
  };
  const number = (tr) => (tr && tr.querySelector('button') ? tr.querySelector('button').textContent : '');
  const signature = () => {
    const rows = document.querySelectorAll('section[aria-label="Ticket list"] tbody tr');
    return rows.length ? `${rows.length}:${number(rows[0])}:${number(rows[rows.length - 1])}` : '';
  };
  let last = '';
  new MutationObserver(() => {
    const sig = signature();
    if (sig === last) return;
    last = sig;
    if (!sig) return;
    const rec = { sig, commit: performance.now(), raf: 0, painted: 0 };
    performance.mark('rows-committed');
    bench.frames.push(rec);
    requestAnimationFrame(() => {
      rec.raf = performance.now();
      const ch = new MessageChannel();
      ch.port1.onmessage = () => {
        rec.painted = performance.now();
        performance.mark('rows-painted');
      };
      ch.port2.postMessage(0);
    });
  }).observe(document, { childList: true, subtree: true });
})();
