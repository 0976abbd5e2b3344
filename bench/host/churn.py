"""How much the web process keeps after sustained page changes, and whether it gives it back.

A stand-in for live events on a list screen: every 200 ms the page replaces 100 rows, each with
text and a freshly drawn image (so decoded-image, layout and JavaScript heaps all turn over).
Samples the web process's PSS before, at the end of the churn, and after an idle spell.
With --baseline the launches alternate between the two builds and medians are compared.
"""
import argparse
import os
import shutil
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from bench import private_home, descendants, process_name, pss_kib, cpu_seconds, Host  # noqa: E402

CHURN = """
const box = document.createElement('div');
document.body.appendChild(box);
let n = 0;
window.__churn = setInterval(() => {
  const canvas = document.createElement('canvas');
  canvas.width = 64; canvas.height = 64;
  const g = canvas.getContext('2d');
  const rows = [];
  for (let i = 0; i < 100; i++) {
    g.fillStyle = `hsl(${(n * 7 + i) % 360} 60% 50%)`;
    g.fillRect(0, 0, 64, 64);
    g.fillText(String(n * 100 + i), 4, 32);
    rows.push(`<div class="p-1 flex gap-2"><img width=16 height=16 src="${canvas.toDataURL()}">`
      + `<span>Ticket ${n * 100 + i}: customer wrote again at ${new Date().toISOString()}</span></div>`);
  }
  box.innerHTML = rows.join('');
  n++;
}, 200);
return true;
"""


def web_pss_mib(root_pid):
    return sum(pss_kib(p) for p in descendants(root_pid)
               if process_name(p).startswith("WebKitWebProces")) / 1024


def one(exe, churn_s, idle_s):
    tmp, env = private_home("tavrix-churn-")
    host = Host(exe, env)
    try:
        host.connect()
        host.wait_for_page()
        time.sleep(5)
        pid = host.process.pid
        start = web_pss_mib(pid)
        cpu0 = sum(cpu_seconds(p) for p in descendants(pid))
        host.eval(CHURN)
        time.sleep(churn_s)
        host.eval("clearInterval(window.__churn); return true;")
        cpu = sum(cpu_seconds(p) for p in descendants(pid)) - cpu0
        end = web_pss_mib(pid)
        time.sleep(idle_s)
        idle = web_pss_mib(pid)
        host.exit()
        return {"start": start, "end": end, "idle": idle, "growth": idle - start,
                "cpu_pct": cpu / churn_s * 100}
    finally:
        host.kill()
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--baseline")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--churn", type=float, default=120)
    p.add_argument("--idle", type=float, default=40)
    p.add_argument("--out", required=True)
    a = p.parse_args()
    builds = {"this build": a.build}
    if a.baseline:
        builds = {"baseline": a.baseline, "this build": a.build}
    results = {k: [] for k in builds}
    for _ in range(a.runs):
        for name, build in builds.items():
            results[name].append(one(os.path.join(build, "tavrix-test"), a.churn, a.idle))
    keys = [("start", "web process PSS before (MiB)"), ("end", "after the churn (MiB)"),
            ("idle", f"after {a.idle:.0f} s idle (MiB)"), ("growth", "kept after idle (MiB)"),
            ("cpu_pct", "CPU of the tree during the churn (% of a core)")]
    names = list(builds)
    lines = [f"| Measure ({a.runs} rounds, medians, {a.churn:.0f} s churn) | "
             + " | ".join(names) + (" | ratio |" if len(names) == 2 else " |"),
             "|---" * (len(names) + 1 + (len(names) == 2)) + "|"]
    for key, label in keys:
        vals = [statistics.median(r[key] for r in results[n]) for n in names]
        row = f"| {label} | " + " | ".join(f"{v:.1f}" for v in vals)
        if len(vals) == 2:
            row += f" | {vals[1] / vals[0]:.2f}" if vals[0] else " | —"
        lines.append(row + " |")
    lines.append("")
    lines.append("raw: " + repr(results))
    with open(a.out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
