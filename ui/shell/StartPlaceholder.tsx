// Shown until the route table lands: proves the entry page, styles and
// scripts load from wherever the interface is served.
export function StartPlaceholder() {
  return (
    <main className="min-h-screen flex flex-col items-center justify-center gap-4 bg-slate-50 text-slate-900">
      <img src="/tavrix.png" alt="" width={64} height={64} />
      <h1 className="text-3xl font-semibold">Tavrix</h1>
      <p className="text-slate-600">Every customer conversation, in one calm place.</p>
    </main>
  );
}
