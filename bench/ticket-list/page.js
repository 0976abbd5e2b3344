// Runs in the page before its scripts, after bench/support/page.js (kept as plain script so no
// build helper leaks into it). Records when every list answer's body is read, every click, and
// every change of the rows shown, with the time of the frame that follows (also as marks, to
// find them in a timeline).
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
  window.__benchPage.onAnswerRead(
    (url) => lists.has(url.pathname),
    (url) => {
      bench.answers.push({ path: url.pathname + url.search, end: performance.now() });
      performance.mark('list-answer');
    },
  );
  const number = (tr) => (tr && tr.querySelector('button') ? tr.querySelector('button').textContent : '');
  const signature = () => {
    const rows = document.querySelectorAll('section[aria-label="Ticket list"] tbody tr');
    return rows.length ? `${rows.length}:${number(rows[0])}:${number(rows[rows.length - 1])}` : '';
  };
  window.__benchPage.watchFrames(
    signature,
    (sig) => {
      const rec = { sig, commit: performance.now(), raf: 0, painted: 0 };
      performance.mark('rows-committed');
      bench.frames.push(rec);
      return rec;
    },
    () => performance.mark('rows-painted'),
  );
})();
