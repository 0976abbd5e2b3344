"""The host on the ticket list while another user changes tickets: CPU of the process tree and
memory of the web process.

devserver runs on the ports the interface was built for (PORT_BASE, default 4800). The host
(the test build) is signed in as demo and shows northwind's ticket list; first it opens 50
tickets one after another and comes back to the list (the organization's active tickets),
then lena changes tickets on its first page
(status, assignee, a new message, in turn) RATE times a second for CHANGES seconds, then
nothing happens for IDLE seconds. CPU is read from /proc for the host, its web and network
processes; memory is the web process's PSS.

With --baseline the rounds alternate between the two builds and medians are compared.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from bench import private_home, descendants, process_name, pss_kib, cpu_seconds, Host, wait_until  # noqa: E402

TSX = os.path.join(ROOT, "node_modules", ".bin", "tsx")
CHANGES = os.path.join(HERE, "changes.mts")
NICK = "northwind"
KINDS = {"tavrix-test": "host", "WebKitWebProces": "web", "WebKitNetworkPr": "network"}

LIST_ROWS = "return document.querySelectorAll('tr[data-row]').length"
# The router follows the address on popstate, as it does for the back button.
GO = """
history.pushState(null, '', %s);
dispatchEvent(new PopStateEvent('popstate'));
return true;
"""


class DevServer:
    def __init__(self, tmp, port_base):
        self.log = open(os.path.join(tmp, "devserver.log"), "wb")
        ports = ["--auth-port", str(port_base), "--tenant-port", str(port_base + 1), "--tenant-port", str(port_base + 2)]
        self.process = subprocess.Popen(
            [TSX, os.path.join(ROOT, "devserver", "src", "main.ts"), *ports, "--test", "--data", os.path.join(tmp, "data")],
            cwd=ROOT, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.log_path = self.log.name
        self.url = wait_until(self._ready, timeout=120, what="devserver ready")

    def _ready(self):
        if self.process.poll() is not None:
            raise AssertionError("devserver exited: " + open(self.log_path).read()[-2000:])
        found = re.search(r"devserver ready: auth (http://127\.0\.0\.1:\d+)", open(self.log_path).read())
        return found and found.group(1)

    def reset(self):
        subprocess.run(["curl", "-fsS", "-X", "POST", f"{self.url}/__test__/reset"], check=True, stdout=subprocess.DEVNULL)

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            self.process.wait(timeout=20)
        self.log.close()


def node(*args, timeout=None):
    out = subprocess.run([TSX, CHANGES, *args], cwd=ROOT, check=True, capture_output=True, text=True, timeout=timeout)
    return json.loads(out.stdout.strip().splitlines()[-1])


def web_pss_mib(root_pid):
    return sum(pss_kib(p) for p in descendants(root_pid) if process_name(p).startswith("WebKitWebProces")) / 1024


def cpu_by_kind(root_pid):
    out = {"host": 0.0, "web": 0.0, "network": 0.0}
    for p in descendants(root_pid):
        kind = KINDS.get(process_name(p))
        if kind:
            out[kind] += cpu_seconds(p)
    return out


def cpu_over(pid, seconds):
    before, t0 = cpu_by_kind(pid), time.monotonic()
    time.sleep(seconds)
    after, t1 = cpu_by_kind(pid), time.monotonic()
    pct = {k: (after[k] - before[k]) / (t1 - t0) * 100 for k in after}
    pct["tree"] = sum(pct.values())
    return pct


def loadavg():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def one(exe, server, a):
    server.reset()
    session = node("session", server.url, NICK)
    tmp, env = private_home("tavrix-live-")
    host = Host(exe, env)
    result = {"load": [loadavg()]}
    try:
        host.connect()
        host.wait_for_page()
        org = session["org"]
        list_path = f"/{NICK}/tickets?filter=AllActive"
        host.eval(
            f"localStorage.setItem('access_token', {json.dumps(session['access'])});"
            f"localStorage.setItem('refresh_token', {json.dumps(session['refresh'])});"
            f"localStorage.setItem({json.dumps(NICK + '_organization')}, {json.dumps(json.dumps(org))});"
            f"setTimeout(() => location.assign({json.dumps(list_path)}), 0); return true;")
        time.sleep(1)
        wait_until(lambda: host.eval(LIST_ROWS) > 0, timeout=60, what="ticket list rows")
        time.sleep(5)
        pid = host.process.pid
        result["pss_start"] = web_pss_mib(pid)
        for ticket in session["tickets"][: a.tickets]:
            host.eval(GO % json.dumps(f"/{NICK}/tickets/{ticket}"))
            wait_until(lambda: host.eval("return document.querySelectorAll('[data-message-id], article').length") > 0
                       or host.eval(f"return location.pathname.endsWith({json.dumps(ticket)}) && document.readyState === 'complete'"),
                       timeout=30, what="ticket page")
            time.sleep(a.dwell)
            host.eval(GO % json.dumps(list_path))
            wait_until(lambda: host.eval(LIST_ROWS) > 0, timeout=30, what="ticket list rows")
        time.sleep(5)
        result["pss_opened"] = web_pss_mib(pid)
        result["idle_cpu"] = cpu_over(pid, a.quiet)
        driver = subprocess.Popen([TSX, CHANGES, "drive", server.url, NICK, str(a.changes), str(a.rate), *session["rows"]],
                                  cwd=ROOT, stdout=subprocess.PIPE, text=True)
        time.sleep(3)  # sign-in and look-ups of the driver
        result["live_cpu"] = cpu_over(pid, a.changes - 4)
        result["load"].append(loadavg())
        out, _ = driver.communicate(timeout=a.changes + 60)
        result["changes"] = json.loads(out.strip().splitlines()[-1])
        result["pss_changes"] = web_pss_mib(pid)
        time.sleep(a.idle)
        result["pss_idle"] = web_pss_mib(pid)
        result["load"].append(loadavg())
        result["rows"] = host.eval(LIST_ROWS)
        host.exit()
        return result
    finally:
        host.kill()
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--baseline")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--port-base", type=int, default=int(os.environ.get("PORT_BASE", 4800)))
    p.add_argument("--tickets", type=int, default=50)
    p.add_argument("--dwell", type=float, default=0.5, help="seconds on each opened ticket")
    p.add_argument("--rate", type=float, default=5)
    p.add_argument("--changes", type=float, default=120, help="seconds of changes")
    p.add_argument("--quiet", type=float, default=10, help="seconds of CPU sampled before the changes")
    p.add_argument("--idle", type=float, default=60, help="seconds of idling after the changes")
    p.add_argument("--out", required=True)
    a = p.parse_args()
    builds = {"this build": a.build}
    if a.baseline:
        builds = {"baseline": a.baseline, "this build": a.build}
    results = {k: [] for k in builds}
    tmp = tempfile.mkdtemp(prefix="tavrix-live-devserver-")
    server = DevServer(tmp, a.port_base)
    try:
        for _ in range(a.runs):
            for name, build in builds.items():
                results[name].append(one(os.path.join(build, "tavrix-test"), server, a))
    finally:
        server.stop()
        shutil.rmtree(tmp, ignore_errors=True)
    rows = [
        ("CPU of the tree during the changes (% of a core)", lambda r: r["live_cpu"]["tree"]),
        ("… host process", lambda r: r["live_cpu"]["host"]),
        ("… web process", lambda r: r["live_cpu"]["web"]),
        ("… network process", lambda r: r["live_cpu"]["network"]),
        ("CPU of the tree on the list without changes (% of a core)", lambda r: r["idle_cpu"]["tree"]),
        ("web process PSS on the list (MiB)", lambda r: r["pss_start"]),
        (f"… after opening {a.tickets} tickets (MiB)", lambda r: r["pss_opened"]),
        ("… at the end of the changes (MiB)", lambda r: r["pss_changes"]),
        (f"… after {a.idle:.0f} s idle (MiB)", lambda r: r["pss_idle"]),
        ("growth over the run, kept after idle (MiB)", lambda r: r["pss_idle"] - r["pss_start"]),
        ("… of it after the tickets were opened (MiB)", lambda r: r["pss_idle"] - r["pss_opened"]),
        ("changes made per second", lambda r: (r["changes"]["status"] + r["changes"]["assign"] + r["changes"]["message"]) / r["changes"]["seconds"]),
    ]
    names = list(builds)
    lines = [f"| Measure ({a.runs} rounds, medians, {a.changes:.0f} s of {a.rate:g} changes/s) | "
             + " | ".join(names) + (" | ratio |" if len(names) == 2 else " |"),
             "|---" * (len(names) + 1 + (len(names) == 2)) + "|"]
    for label, get in rows:
        vals = [statistics.median(get(r) for r in results[n]) for n in names]
        row = f"| {label} | " + " | ".join(f"{v:.1f}" for v in vals)
        if len(vals) == 2:
            row += f" | {vals[1] / vals[0]:.2f}" if vals[0] else " | —"
        lines.append(row + " |")
    mine = results[names[-1]]
    cpu = statistics.median(r["live_cpu"]["tree"] for r in mine)
    growth = statistics.median(r["pss_idle"] - r["pss_start"] for r in mine)
    lines += ["", f"Targets ({names[-1]}): CPU of the tree under the changes ≤ 15 % of a core: "
              f"{'yes' if cpu <= 15 else 'no'} ({cpu:.1f} %); growth kept after idle ≤ 10 MiB: "
              f"{'yes' if growth <= 10 else 'no'} ({growth:.1f} MiB)."]
    loads = [x for n in names for r in results[n] for x in r["load"]]
    lines += ["", f"Load average (1 min) during the rounds: {min(loads):.1f}–{max(loads):.1f} on {os.cpu_count()} cores.",
              "", "raw: " + json.dumps(results)]
    with open(a.out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
