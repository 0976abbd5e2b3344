// Runs in the page before its scripts, after bench/support/page.js (plain script, so no build
// helper leaks into it). Records when every list answer's body is read, and every change of the
// columns' cards with the time of the frame that follows. `__benchDrop` drags a card
// onto a column through the page's own drag and drop events and stamps the drop.
(() => {
  const bench = { answers: [], frames: [], drops: [], floors: [] };
  window.__bench = bench;
  window.__benchPage.onAnswerRead(
    (url) => url.pathname === '/api/tickets',
    () => bench.answers.push(performance.now()),
  );
  // The columns' counts (the board draws only the cards in view); cheap enough for every mutation.
  const signature = () => {
    const counts = Array.from(document.querySelectorAll('[data-column] [data-count]'), (el) => Number(el.textContent));
    if (!counts.length) return '';
    return `${counts.reduce((a, n) => a + n, 0)}:${counts.join(',')}`;
  };
  window.__benchPage.watchFrames(
    signature,
    (sig) => {
      const rec = { sig, cards: Number(sig.split(':')[0]), commit: performance.now(), raf: 0, painted: 0 };
      bench.frames.push(rec);
      return rec;
    },
    (rec) => {
      // The timeline's end of a drop's work: the frame right after it.
      const drop = bench.drops.findIndex((d) => d.frames === bench.frames.indexOf(rec));
      if (drop >= 0) performance.mark(`drop-painted-${drop}`);
    },
  );

  const nextFrame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const columnEl = (name) => Array.from(document.querySelectorAll('[data-column]')).find((c) => c.dataset.column === name);
  /** Picks up the first card of `from` (focusing it, as a press does), drags it over `to` (its highlight painted), then drops it there. */
  window.__benchDrop = async (from, to) => {
    const card = columnEl(from)?.querySelector('[data-card-id]');
    const target = columnEl(to);
    if (!card || !target) return null;
    const dataTransfer = new DataTransfer();
    // A press on a card focuses it before the drag starts, so a drop puts the focus back on the moved card.
    card.focus({ preventScroll: true });
    card.dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer }));
    target.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true, dataTransfer }));
    target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer }));
    await nextFrame();
    await nextFrame();
    const frames = bench.frames.length;
    const n = bench.drops.length;
    const start = performance.now();
    performance.mark(`drop-start-${n}`);
    target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer }));
    card.dispatchEvent(new DragEvent('dragend', { bubbles: true, cancelable: true, dataTransfer }));
    bench.drops.push({ start, frames, id: card.dataset.cardId });
    return card.dataset.cardId;
  };

  // The floor: a frame that changes one character in a 1-pixel box, on the same page under the
  // same load, to set a drop's cost against.
  let tick = null;
  window.__benchFloor = () =>
    new Promise((resolve) => {
      if (!tick) {
        tick = document.createElement('p');
        tick.setAttribute('aria-hidden', 'true');
        tick.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;overflow:hidden;margin:0';
        document.body.append(tick);
      }
      const n = bench.floors.length;
      const start = performance.now();
      performance.mark(`floor-start-${n}`);
      tick.textContent = String(n % 10);
      requestAnimationFrame(() => {
        const ch = new MessageChannel();
        ch.port1.onmessage = () => {
          performance.mark(`floor-painted-${n}`);
          bench.floors.push(performance.now() - start);
          resolve();
        };
        ch.port2.postMessage(0);
      });
    });
})();
