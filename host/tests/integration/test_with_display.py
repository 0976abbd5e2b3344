"""scripts/with-display: private displays that never collide, exit status passed through, the
server always stopped."""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(__file__))
from harness import collect, wait_until  # noqa: E402

_parser = argparse.ArgumentParser()
_parser.add_argument("--launcher", required=True)
ARGS = _parser.parse_args()

# Prints the display, the server's pid from its lock file and whether a client without the
# cookie is refused; then proves the display takes a client and has the size the tests need.
REPORT = """
echo "display=$DISPLAY"
echo "server=$(tr -d ' ' </tmp/.X${DISPLAY#:}-lock)"
echo "cookie_file=$XAUTHORITY"
XAUTHORITY=/dev/null xdpyinfo >/dev/null 2>&1 && echo "cookie=not needed" || echo "cookie=needed"
xdpyinfo | grep -q 'dimensions: *1600x1000 ' || { echo "wrong screen"; exit 9; }
"""


def launch(script, **kwargs):
    return subprocess.Popen([sys.executable, ARGS.launcher, "sh", "-c", script], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, **kwargs)


def report(text):
    return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)


def gone(pid):
    """True once `pid` has ended (a zombie waiting for its new parent counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def test_launchers_started_together_get_distinct_working_displays():
    # Several at once: with two, a number-picking race shows up only now and then.
    for _ in range(3):
        # All take a client at the same time: each keeps its display busy for a second.
        group = [launch(REPORT + "sleep 1; xdpyinfo >/dev/null") for _ in range(8)]
        results = [(p.wait(120), *p.communicate()) for p in group]
        for code, out, err in results:
            assert code == 0, f"exit {code}\n{out}\n{err}"
        seen = [report(out) for _, out, _ in results]
        displays = [entry["display"] for entry in seen]
        assert len(set(displays)) == len(displays), displays
        for entry in seen:
            assert entry["cookie"] == "needed", entry
            wait_until(lambda: gone(int(entry["server"])), timeout=10, what="the server to stop")
            assert not os.path.exists(f"/tmp/.X{entry['display'][1:]}-lock"), entry


def test_exit_status_and_signals_are_passed_through():
    cases = [
        ("exit 3", 3),
        ("kill -TERM $$", -signal.SIGTERM),
        ("kill -KILL $$", -signal.SIGKILL),
    ]
    for script, expected in cases:
        launcher = launch(REPORT + script)
        out, err = launcher.communicate(timeout=60)
        assert launcher.returncode == expected, f"{script}: exit {launcher.returncode}\n{out}\n{err}"
        wait_until(lambda: gone(int(report(out)["server"])), timeout=10, what=f"the server to stop ({script})")


def test_a_stopped_launcher_stops_its_command_and_server():
    # The command notes the SIGTERM it is sent, then ends.
    script = REPORT + "trap 'echo got=TERM; exit 0' TERM; echo ready=1; while :; do sleep 0.1; done"
    for how in (signal.SIGTERM, signal.SIGKILL):
        launcher = launch(script)
        first = {}
        while "ready" not in first:
            line = launcher.stdout.readline()
            assert line, f"launcher ended early: {launcher.stderr.read()}"
            first.update(report(line))
        launcher.send_signal(how)
        out, _ = launcher.communicate(timeout=60)
        assert "got=TERM" in out, out
        wait_until(lambda: gone(int(first["server"])), timeout=10, what=f"the server to stop ({how.name})")
        if how == signal.SIGTERM:
            # Stopped by SIGTERM, the launcher ends with the command's own status.
            assert launcher.returncode == 0, launcher.returncode
        else:
            # A killed launcher cannot clean up: remove what it left.
            os.unlink(f"/tmp/.X{first['display'][1:]}-lock")
            shutil.rmtree(os.path.dirname(first["cookie_file"]))


if __name__ == "__main__":
    failed = 0
    for name, test in collect(dict(globals())):
        started = time.monotonic()
        try:
            test()
            print(f"PASS {name} ({time.monotonic() - started:.1f}s)", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {name}", flush=True)
            traceback.print_exc()
    sys.exit(1 if failed else 0)
