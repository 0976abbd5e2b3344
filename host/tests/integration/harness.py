"""Drives the test build of the host through its control channel."""
import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback

DEFAULT_TIMEOUT = 30.0


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition"):
    """Polls `predicate` until it returns a truthy value; returns that value."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = predicate()
            if value:
                return value
        except Exception as error:  # the host may still be starting
            last_error = error
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what} (last error: {last_error})")


class Host:
    """One running host process with its own control socket."""

    def __init__(self, exe, env, args=(), control=True):
        self.env = dict(env)
        self.socket_path = None
        if control:
            self.socket_path = os.path.join(env["TAVRIX_TEST_TMP"], f"control-{time.monotonic_ns()}.sock")
            self.env["TAVRIX_TEST_CONTROL"] = self.socket_path
        self.started_at = time.time()
        self.log_path = os.path.join(env["TAVRIX_TEST_TMP"], f"host-{time.monotonic_ns()}.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen([exe, *args], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.sock = None
        self.reader = None

    def connect(self, timeout=DEFAULT_TIMEOUT):
        """Connects to the control channel and proves it answers before handing it out.

        A listening socket is not proof of a live channel: a socket file can outlive its process,
        and while a process replaces its image (the restart after an update) the old image's
        listener still takes connections until the kernel closes it, which then resets them. So
        each attempt asks for the pid over a fresh connection, and a connection that is refused,
        reset or closed is dropped and tried again.
        """
        def attempt():
            if self.process.poll() is not None:
                raise AssertionError(f"host exited with {self.process.returncode}: {self.output()}")
            if not os.path.exists(self.socket_path):
                return None
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                sock.settimeout(5)
                sock.connect(self.socket_path)
                sock.sendall(b'{"op": "pid"}\n')
                reader = sock.makefile("r", encoding="utf-8")
                reply = json.loads(reader.readline() or "null")
                if not (isinstance(reply, dict) and reply.get("ok")):
                    raise ConnectionError(f"the control channel did not answer: {reply}")
                sock.settimeout(None)
                return sock, reader
            except Exception:
                sock.close()
                raise

        self.sock, self.reader = wait_until(attempt, timeout, what="control socket")
        return self

    def request(self, **message):
        self.sock.sendall((json.dumps(message) + "\n").encode())
        line = self.reader.readline()
        if not line:
            raise AssertionError(f"control channel closed: {self.output()}")
        reply = json.loads(line)
        if not reply.get("ok"):
            raise RuntimeError(reply.get("error"))
        return reply.get("value")

    def eval(self, script):
        """Runs `script` as the body of an async function in the page; returns its JSON value."""
        return self.request(op="eval", script=script)

    def window(self):
        return self.request(op="window")

    def wait_for_page(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the entry page has rendered its heading."""
        return wait_until(
            lambda: self.eval("return document.querySelector('h1')?.textContent ?? null"),
            timeout, what="entry page heading")

    def exit(self, code=0, timeout=DEFAULT_TIMEOUT):
        try:
            self.request(op="exit", code=code)
        except (OSError, AssertionError, RuntimeError):
            pass
        return self.wait(timeout)

    def wait(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"host did not exit: {self.output()}")

    def output(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")[-4000:]

    def kill(self):
        if self.sock:
            self.sock.close()
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class Suite:
    """Runs the functions named test_* of a module, each with a fresh data directory."""

    def __init__(self):
        parser = argparse.ArgumentParser()
        parser.add_argument("--exe", required=True)
        parser.add_argument("--only")
        self.args = parser.parse_args()
        self.hosts = []

    def environment(self, tmp):
        env = dict(os.environ)
        for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"):
            path = os.path.join(tmp, name.lower())
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[name] = path
        env["TAVRIX_TEST_TMP"] = tmp
        env.pop("TAVRIX_TEST_CONTROL", None)
        return env

    def start(self, env, args=(), control=True):
        host = Host(self.args.exe, env, args, control)
        self.hosts.append(host)
        if control:
            host.connect()
        return host

    def run(self, tests):
        failed = 0
        for name, test in tests:
            if self.args.only and self.args.only != name:
                continue
            tmp = tempfile.mkdtemp(prefix="tavrix-it-")
            started = time.monotonic()
            try:
                test(self, self.environment(tmp))
                print(f"PASS {name} ({time.monotonic() - started:.1f}s)", flush=True)
            except Exception:
                failed += 1
                print(f"FAIL {name}", flush=True)
                traceback.print_exc()
                for host in self.hosts:
                    print("--- host output ---\n" + host.output(), flush=True)
            finally:
                for host in self.hosts:
                    host.kill()
                self.hosts = []
                shutil.rmtree(tmp, ignore_errors=True)
        sys.exit(1 if failed else 0)


def collect(namespace):
    return [(name, fn) for name, fn in namespace.items() if name.startswith("test_") and callable(fn)]
