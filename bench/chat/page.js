// Runs in the page before its scripts, after bench/support/page.js (plain script, so no build
// helper leaks into it). Records when each history answer's body is in the page's hands and
// every change of the messages shown, with the frame that follows.
(() => {
  const bench = { answers: [], frames: [] };
  window.__bench = bench;
  const history = /^\/api\/chat\/[^/]+\/messages$/;
  window.__benchPage.onAnswerRead(
    (url) => history.test(url.pathname),
    (url) => bench.answers.push({ path: url.pathname + url.search, end: performance.now() }),
  );
  const signature = () => {
    const shown = document.querySelectorAll('section[aria-label="Conversation"] [id^="chat-message-"]');
    return shown.length ? `${shown.length}:${shown[0].id}:${shown[shown.length - 1].id}` : '';
  };
  window.__benchPage.watchFrames(signature, (sig) => {
    const rec = { sig, count: Number(sig.split(':')[0]), commit: performance.now(), raf: 0, painted: 0 };
    bench.frames.push(rec);
    return rec;
  });
})();
