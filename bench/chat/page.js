// Runs in the page before its scripts (plain script, so no build helper leaks into it).
// Records when each history answer's body is in the page's hands and every change of the
// messages shown, with the frame that follows: rAF runs before that frame's style, layout and
// paint, and a message posted from it runs once the frame's main-thread work is done.
(() => {
  const bench = { answers: [], frames: [] };
  window.__bench = bench;
  const history = /^\/api\/chat\/[^/]+\/messages$/;
  // The request client reads every answer as text.
  const text = Response.prototype.text;
  Response.prototype.text = function () {
    const body = text.call(this);
    const url = new URL(this.url);
    if (history.test(url.pathname)) body.then(() => bench.answers.push({ path: url.pathname + url.search, end: performance.now() }));
    return body;
  };
  const signature = () => {
    const shown = document.querySelectorAll('section[aria-label="Conversation"] [id^="chat-message-"]');
    return shown.length ? `${shown.length}:${shown[0].id}:${shown[shown.length - 1].id}` : '';
  };
  let last = '';
  new MutationObserver(() => {
    const sig = signature();
    if (sig === last) return;
    last = sig;
    if (!sig) return;
    const rec = { sig, count: Number(sig.split(':')[0]), commit: performance.now(), raf: 0, painted: 0 };
    bench.frames.push(rec);
    requestAnimationFrame(() => {
      rec.raf = performance.now();
      const ch = new MessageChannel();
      ch.port1.onmessage = () => {
        rec.painted = performance.now();
      };
      ch.port2.postMessage(0);
    });
  }).observe(document, { childList: true, subtree: true });
})();
