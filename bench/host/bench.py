"""Launch, paint, memory, CPU and size figures of the host, as medians over several launches.

Times and memory are taken from the test build (the release executable plus a control channel
through which the figures are read); the size is that of the release executable.

With --baseline BUILD the launches alternate between the two builds (the machine is noisy, so
rounds are interleaved) and the report compares their medians.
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
CPU_WINDOW_SECONDS = 10.0
PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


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


def resident_frames(pid):
    """The physical pages a process has resident (needs root to see frame numbers)."""
    frames = set()
    try:
        ranges = []
        with open(f"/proc/{pid}/smaps") as f:
            current = None
            for line in f:
                head = line.split(None, 1)[0]
                if "-" in head and not head.endswith(":"):
                    start, end = (int(x, 16) for x in head.split("-"))
                    current = (start, end)
                elif head == "Rss:" and current and int(line.split()[1]) > 0:
                    ranges.append(current)
        with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            for start, end in ranges:
                pagemap.seek(start // PAGE_SIZE * 8)
                data = pagemap.read((end - start) // PAGE_SIZE * 8)
                for i in range(0, len(data), 8):
                    entry = int.from_bytes(data[i:i + 8], "little")
                    if entry >> 63 and entry & ((1 << 55) - 1):
                        frames.add(entry & ((1 << 55) - 1))
    except OSError:
        pass
    return frames


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        # utime, stime, cutime, cstime: fields 14-17 of stat(5), counted after the name.
        return sum(int(x) for x in fields[11:15]) / CLOCK_TICKS
    except OSError:
        return 0.0


def shared_libraries(pid):
    names = set()
    try:
        with open(f"/proc/{pid}/maps") as f:
            for line in f:
                parts = line.split(None, 5)
                if len(parts) == 6 and ".so" in os.path.basename(parts[5].strip()):
                    names.add(parts[5].strip())
    except OSError:
        pass
    return len(names)


def private_home(prefix):
    """A fresh directory for one host run and the environment that points its files there."""
    tmp = tempfile.mkdtemp(prefix=prefix)
    env = dict(os.environ)
    env["TAVRIX_TEST_TMP"] = tmp
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        os.makedirs(os.path.join(tmp, name), exist_ok=True)
        env[name] = os.path.join(tmp, name)
    return tmp, env


def one_launch(exe, round_trips):
    tmp, env = private_home("tavrix-bench-")
    host = Host(exe, env)
    try:
        launched = host.started_at
        host.connect()
        host.wait_for_page()
        mapped = wait_until(lambda: host.window()["mapped_at_us"], what="window mapped") / 1e6
        paint = host.eval(
            "const e = performance.getEntriesByName('first-contentful-paint')[0];"
            "return e ? performance.timeOrigin + e.startTime : null")
        time.sleep(max(IDLE_SECONDS, launched + CPU_WINDOW_SECONDS - time.time()))
        tree = descendants(host.process.pid)
        cpu = sum(cpu_seconds(pid) for pid in tree)
        per_process = {}
        frames = set()
        for pid in tree:
            name = process_name(pid)
            per_process[name] = per_process.get(name, 0) + pss_kib(pid)
            frames |= resident_frames(pid)
        result = {
            "window_ms": (mapped - launched) * 1000,
            "paint_ms": (paint / 1000 - launched) * 1000 if paint else float("nan"),
            "pss_mib": sum(per_process.values()) / 1024,
            "distinct_mib": len(frames) * PAGE_SIZE / (1024 * 1024),
            "cpu_s": cpu,
            "libraries": shared_libraries(host.process.pid),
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


def median_of(results, key):
    values = [r[key] for r in results if r.get(key) is not None]
    return statistics.median(values) if values else float("nan")


def compare(args):
    """Interleaved launches of the build and the baseline; a table of medians and ratios."""
    builds = {"baseline": args.baseline, "this build": args.build}
    results = {name: [] for name in builds}
    for name, build in builds.items():
        one_launch(os.path.join(build, "tavrix-test"), 0)  # warm the page cache; not counted
    for _ in range(args.runs):
        for name, build in builds.items():
            results[name].append(one_launch(os.path.join(build, "tavrix-test"), 0))
    rows = [
        ("window mapped", "window_ms", "{:.0f} ms"),
        ("start page on screen (first paint)", "paint_ms", "{:.0f} ms"),
        ("memory of the process tree (distinct pages)", "distinct_mib", "{:.0f} MiB"),
        ("memory of the process tree (summed PSS)", "pss_mib", "{:.0f} MiB"),
        ("CPU of the process tree in the first 10 s", "cpu_s", "{:.2f} s"),
        ("shared libraries mapped by the host", "libraries", "{:.0f}"),
    ]
    lines = [f"| Measure ({args.runs} interleaved rounds, medians) | baseline | this build | ratio |",
             "|---|---|---|---|"]
    for label, key, form in rows:
        a, b = median_of(results["baseline"], key), median_of(results["this build"], key)
        lines.append(f"| {label} | {form.format(a)} | {form.format(b)} | {b / a:.2f} |")
    sizes = [os.path.getsize(os.path.join(build, "tavrix")) / (1024 * 1024) for build in builds.values()]
    lines.append(f"| release executable | {sizes[0]:.2f} MB | {sizes[1]:.2f} MB | {sizes[1] / sizes[0]:.2f} |")
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--baseline", help="a second build directory to compare against")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    if args.baseline:
        compare(args)
        return
    exe = os.path.join(args.build, "tavrix-test")
    one_launch(exe, 0)  # warm the page cache; not counted
    results = [one_launch(exe, ROUND_TRIPS) for _ in range(args.runs)]
    med = lambda key: median_of(results, key)  # noqa: E731
    size_mib = os.path.getsize(os.path.join(args.build, "tavrix")) / (1024 * 1024)
    names = sorted({n for r in results for n in r["processes"]})
    breakdown = ", ".join(
        f"{n} {statistics.median(r['processes'].get(n, 0) for r in results):.0f}" for n in names)
    rows = [
        ("Window shown after launch", f"{med('window_ms'):.0f} ms", "< 300 ms", med("window_ms") < 300),
        ("Entry page first paint after launch", f"{med('paint_ms'):.0f} ms", "< 500 ms", med("paint_ms") < 500),
        ("Idle PSS, host + web + network processes", f"{med('pss_mib'):.0f} MiB", "< 200 MiB", med("pss_mib") < 200),
        ("Memory of the process tree, distinct resident pages", f"{med('distinct_mib'):.0f} MiB", "—", None),
        ("CPU of the process tree in the first 10 s", f"{med('cpu_s'):.2f} s", "—", None),
        ("Shared libraries mapped by the host process", f"{med('libraries'):.0f}", "—", None),
        ("Executable with embedded interface", f"{size_mib:.2f} MB", "< 5 MB", size_mib < 5),
    ]
    trips = [r["round_trip_ms"] for r in results if r.get("round_trip_ms") is not None]
    if trips:
        value = statistics.median(trips)
        rows.append(("Bridge round trip of `plugin:app\\|version` (mean of 1000)", f"{value:.3f} ms", "< 1 ms", value < 1))
    lines = [f"### Host ({args.runs} launches under Xvfb, medians)", "",
             "| Measure | Median | Budget | Within |", "|---|---|---|---|"]
    for name, value, budget, ok in rows:
        within = "—" if ok is None else ("yes" if ok else "no")
        lines.append(f"| {name} | {value} | {budget} | {within} |")
    lines += ["", f"Idle PSS by process (MiB): {breakdown}."]
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
