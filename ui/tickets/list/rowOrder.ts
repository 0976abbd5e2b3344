// The table's rows in the list's order with as few element moves as possible. When a row comes
// to the top (a live message), React's keyed diff keeps that row in place and moves every row it
// passed, and each move of a table row makes the engine rebuild, lay out and repaint it. So the
// table renders its rows in a steady order, which React never has to move, and `arrange` puts
// the elements in the list's order after each commit, moving only the rows off the longest run
// already in order.

/** The previous order's ids still present, then the new ones in the list's order. */
export function steadyOrder(previous: readonly string[], ids: readonly string[]): string[] {
  const present = new Set(ids);
  const kept = previous.filter((id) => present.has(id));
  const known = new Set(kept);
  return [...kept, ...ids.filter((id) => !known.has(id))];
}

/** Indexes into `seq` of one longest strictly increasing subsequence. */
function longestRun(seq: readonly number[]): Set<number> {
  const tails: number[] = [];
  const before = new Array<number>(seq.length).fill(-1);
  for (let i = 0; i < seq.length; i++) {
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (seq[tails[mid]] < seq[i]) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) before[i] = tails[lo - 1];
    tails[lo] = i;
  }
  const run = new Set<number>();
  for (let i = tails.length ? tails[tails.length - 1] : -1; i >= 0; i = before[i]) run.add(i);
  return run;
}

/** Orders the children of `parent` (each carrying `attr`) as `ids` lists their values; answers how many it moved. */
export function arrange(parent: Element, ids: readonly string[], attr = 'data-ticket-id'): number {
  const target = new Map(ids.map((id, i) => [id, i]));
  const children = Array.from(parent.children).filter((c) => target.has(c.getAttribute(attr) ?? ''));
  const seq = children.map((c) => target.get(c.getAttribute(attr)!)!);
  const run = longestRun(seq);
  const inRun = new Set(Array.from(run, (i) => children[i]));
  const byId = new Map(children.map((c) => [c.getAttribute(attr)!, c]));
  let moves = 0;
  let next: Element | null = null;
  for (let i = ids.length - 1; i >= 0; i--) {
    const node = byId.get(ids[i]);
    if (!node) continue;
    if (!inRun.has(node)) {
      parent.insertBefore(node, next);
      moves++;
    }
    next = node;
  }
  return moves;
}
