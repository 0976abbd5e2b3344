// Runs in the page before its scripts and before the bench's own page script (plain script, so
// no build helper leaks into it). `window.__benchPage` offers what every bench's page script
// records: when an answer's body is in the page's hands, and each change of what is shown with
// the frame that follows it.
(() => {
  const readers = [];
  // The request client reads every answer as text. (Resource timing's end can be stamped after
  // the page already has the body.)
  const text = Response.prototype.text;
  Response.prototype.text = function () {
    const body = text.call(this);
    const url = new URL(this.url);
    for (const r of readers) if (r.match(url)) body.then(() => r.read(url));
    return body;
  };

  window.__benchPage = {
    /** Calls `read(url)` once the body of each answer whose address `match`es is read. */
    onAnswerRead(match, read) {
      readers.push({ match, read });
    },
    /**
     * Watches the document: each time `signature()` changes to a non-empty value, `record(sig)`
     * answers a record with its `commit` time; its `raf` is stamped at the next animation frame
     * (which runs before that frame's style, layout and paint) and its `painted` once that
     * frame's main-thread work is done (a message posted from rAF runs then), when `painted(rec)`
     * is called too.
     */
    watchFrames(signature, record, painted) {
      let last = '';
      new MutationObserver(() => {
        const sig = signature();
        if (sig === last) return;
        last = sig;
        if (!sig) return;
        const rec = record(sig);
        requestAnimationFrame(() => {
          rec.raf = performance.now();
          const ch = new MessageChannel();
          ch.port1.onmessage = () => {
            rec.painted = performance.now();
            if (painted) painted(rec);
          };
          ch.port2.postMessage(0);
        });
      }).observe(document, { childList: true, subtree: true });
    },
  };
})();
