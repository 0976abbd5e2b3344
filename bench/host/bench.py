"""Launch, paint, memory and size figures of the host, as medians over several launches.

Times and memory are taken from the test build (the release executable plus a control channel
through which the figures are read); the size is that of the release executable.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "host", "tests", "integration"))
from harness import Host, wait_until  # noqa: E402

IDLE_SECONDS = 5.0
ROUND_TRIPS = 1000


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        queue.extend(children.get(current, []))
    return found


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def one_launch(exe, round_trips):
    tmp = tempfile.mkdtemp(prefix="tavrix-bench-")
    env = dict(os.environ)
    env["TAVRIX_TEST_TMP"] = tmp
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        os.makedirs(os.path.join(tmp, name), exist_ok=True)
        env[name] = os.path.join(tmp, name)
    host = Host(exe, env)
    try:
        launched = host.started_at
        host.connect()
        host.wait_for_page()
        mapped = wait_until(lambda: host.window()["mapped_at_us"], what="window mapped") / 1e6
        paint = host.eval(
            "const e = performance.getEntriesByName('first-contentful-paint')[0];"
            "return e ? performance.timeOrigin + e.startTime : null")
        time.sleep(IDLE_SECONDS)
        per_process = {}
        for pid in descendants(host.process.pid):
            name = process_name(pid)
            per_process[name] = per_process.get(name, 0) + pss_kib(pid)
        result = {
            "window_ms": (mapped - launched) * 1000,
            "paint_ms": (paint / 1000 - launched) * 1000 if paint else float("nan"),
            "pss_mib": sum(per_process.values()) / 1024,
            "processes": {k: v / 1024 for k, v in per_process.items()},
        }
        if round_trips:
            result["round_trip_ms"] = host.eval(
                "if (!window.__TAVRIX_IPC__) return null;"
                # The page's clock is coarse: time a run of sequential calls and average it.
                f"const n = {round_trips}; const start = performance.now();"
                "for (let i = 0; i < n; i++) {"
                "  await window.__TAVRIX_IPC__.invoke('plugin:app|version', {}); }"
                "return (performance.now() - start) / n;")
        host.exit()
        return result
    finally:
        host.kill()
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    exe = os.path.join(args.build, "tavrix-test")
    one_launch(exe, 0)  # warm the page cache; not counted
    results = [one_launch(exe, ROUND_TRIPS) for _ in range(args.runs)]
    med = lambda key: statistics.median(r[key] for r in results if r.get(key) is not None)  # noqa: E731
    size_mib = os.path.getsize(os.path.join(args.build, "tavrix")) / (1024 * 1024)
    names = sorted({n for r in results for n in r["processes"]})
    breakdown = ", ".join(
        f"{n} {statistics.median(r['processes'].get(n, 0) for r in results):.0f}" for n in names)
    rows = [
        ("Window shown after launch", f"{med('window_ms'):.0f} ms", "< 300 ms", med("window_ms") < 300),
        ("Entry page first paint after launch", f"{med('paint_ms'):.0f} ms", "< 500 ms", med("paint_ms") < 500),
        ("Idle PSS, host + web + network processes", f"{med('pss_mib'):.0f} MiB", "< 200 MiB", med("pss_mib") < 200),
        ("Executable with embedded interface", f"{size_mib:.2f} MB", "< 5 MB", size_mib < 5),
    ]
    trips = [r["round_trip_ms"] for r in results if r.get("round_trip_ms") is not None]
    if trips:
        value = statistics.median(trips)
        rows.append(("Bridge round trip of `plugin:app\\|version` (mean of 1000)", f"{value:.3f} ms", "< 1 ms", value < 1))
    lines = [f"### Host ({args.runs} launches under Xvfb, medians)", "",
             "| Measure | Median | Budget | Within |", "|---|---|---|---|"]
    for name, value, budget, ok in rows:
        lines.append(f"| {name} | {value} | {budget} | {'yes' if ok else 'no'} |")
    lines += ["", f"Idle PSS by process (MiB): {breakdown}."]
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
