"""SIGTERM, SIGINT and SIGHUP end the host in order, whatever it is doing.

For each signal and state (idle, downloading an update, installing one) the host must end by
itself within the grace period with 128 plus the signal's number, leave the installation whole
(the old version or the new one, never a mixture) with nothing beside it, and keep what the page
last stored. A stuck main loop still ends after the grace period, and a second signal at once.
"""
import argparse
import json
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Suite, collect, wait_until  # noqa: E402
from update.release import (  # noqa: E402
    BUNDLE_NAME, EXECUTABLE, MANIFEST_PATH, Key, ReleaseServer, make_bundle, make_installation,
    manifest, tree)

_parser = argparse.ArgumentParser(add_help=False)
_parser.add_argument("--minisign", default="minisign")
BUILDS, _rest = _parser.parse_known_args()
sys.argv = [sys.argv[0], *_rest]

SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
# The host's grace period is 10 s; an orderly shutdown ends well before it, and the host says when
# it had to give up waiting.
EXIT_TIMEOUT = 30
GAVE_UP = "[shutdown] not finished in time"
BUNDLE_PATH = "/bundles/" + BUNDLE_NAME
# Always newer than the running test build.
OFFERED_VERSION = "99.0.0"

CHECK = """
try { return { ok: true, value: await window.__TAVRIX_IPC__.invoke('plugin:updater|check',
                                                                      { timeout: 15000 }) }; }
catch (error) { return { ok: false, error: String(error) }; }
"""

# Starts download_and_install without waiting for it; the events seen so far are kept on the page.
START_INSTALL = """
const ipc = window.__TAVRIX_IPC__;
window.__events = [];
const id = ipc.transformCallback((delivery) => {
  if (delivery.message) window.__events.push(delivery.message.event);
});
ipc.invoke('plugin:updater|download_and_install', { rid: %d, onEvent: '__CHANNEL__:' + id })
  .catch(() => {});
return null;
"""


def stop_with(host, sig):
    """Sends `sig`; answers the exit code once the host has ended by itself."""
    host.process.send_signal(sig)
    code = host.wait(timeout=EXIT_TIMEOUT)
    output = host.output()
    assert GAVE_UP not in output, f"the shutdown did not finish by itself: {output}"
    assert f"[shutdown] {sig.name} received" in output, output
    return code


def store_session(host, sig):
    value = f"{sig.name} at {time.time_ns()}"
    host.eval("localStorage.setItem('last-session', %s); return null" % json.dumps(value))
    return value


def expect_session(suite, env, value):
    again = suite.start(env)
    again.wait_for_page()
    assert again.eval("return localStorage.getItem('last-session')") == value
    assert again.exit() == 0


class Installation:
    """An installed copy of the test build and a signed bundle of a newer release of it."""

    def __init__(self, suite, env, files=0):
        tmp = env["TAVRIX_TEST_TMP"]
        self.key = Key(BUILDS.minisign, tmp)
        self.parent = os.path.join(tmp, "opt")
        self.prefix = make_installation(os.path.join(self.parent, "tavrix"), suite.args.exe, {})
        # Many small files make unpacking take a while, so a signal can arrive in the middle.
        extra = {f"share/many/{i // 100}/{i}": f"file {i}" for i in range(files)}
        self.next = make_installation(os.path.join(tmp, "next"), suite.args.exe,
                                      {"share/tavrix/release": OFFERED_VERSION, **extra})
        bundle_file = os.path.join(tmp, BUNDLE_NAME)
        self.bundle = make_bundle(self.next, bundle_file)
        self.server = ReleaseServer()
        body = json.dumps(manifest(OFFERED_VERSION, self.server.url + BUNDLE_PATH,
                                   self.key.sign(bundle_file)))
        self.server.serve(MANIFEST_PATH, "application/json", body.encode())
        self.env = dict(env)
        self.env["TAVRIX_TEST_UPDATE_BASE_URL"] = self.server.url
        self.env["TAVRIX_TEST_UPDATE_PUBLIC_KEY"] = self.key.setting()
        self.before = tree(self.prefix)

    def start(self, suite):
        from harness import Host
        host = Host(os.path.join(self.prefix, EXECUTABLE), self.env)
        suite.hosts.append(host)
        host.connect()
        host.sock.settimeout(120)
        host.wait_for_page()
        answer = host.eval(CHECK)
        assert answer["ok"] and answer["value"], answer
        host.eval(START_INSTALL % answer["value"]["rid"])
        return host

    def events(self, host):
        return host.eval("return window.__events")

    def expect_whole(self):
        """The installation is one version or the other, and nothing is left beside it."""
        now = tree(self.prefix)
        assert now in (self.before, tree(self.next)), "the installation is a mixture"
        assert sorted(os.listdir(self.parent)) == ["tavrix"], os.listdir(self.parent)
        return "new" if now != self.before else "old"


def idle(suite, env, sig):
    host = suite.start(env)
    host.wait_for_page()
    value = store_session(host, sig)
    assert stop_with(host, sig) == 128 + sig
    expect_session(suite, env, value)


def downloading(suite, env, sig):
    install = Installation(suite, env)
    try:
        # The bundle stalls after its first chunk, so the download is still going on.
        install.server.serve(BUNDLE_PATH, "application/gzip", install.bundle, stall_after=65536)
        host = install.start(suite)
        wait_until(lambda: "Progress" in install.events(host), what="the download's progress")
        value = store_session(host, sig)
        assert stop_with(host, sig) == 128 + sig
        assert install.expect_whole() == "old"
        expect_session(suite, install.env, value)
    finally:
        install.server.close()


def installing(suite, env, sig):
    install = Installation(suite, env, files=3000)
    try:
        install.server.serve(BUNDLE_PATH, "application/gzip", install.bundle)
        host = install.start(suite)
        # Unpacking starts as soon as the download has finished and verified.
        wait_until(lambda: "Finished" in install.events(host), interval=0.005,
                   what="the end of the download")
        assert stop_with(host, sig) == 128 + sig
        print(f"  {sig.name} while installing: the {install.expect_whole()} version is installed",
              flush=True)
    finally:
        install.server.close()


def test_a_stuck_main_loop_still_ends_after_the_grace_period(suite, env):
    host = suite.start(env)
    host.wait_for_page()
    host.request(op="stall", seconds=120)
    sent = time.monotonic()
    host.process.send_signal(signal.SIGTERM)
    assert host.wait(timeout=EXIT_TIMEOUT + 10) == 128 + signal.SIGTERM
    waited = time.monotonic() - sent
    assert 9 <= waited <= EXIT_TIMEOUT, waited
    assert GAVE_UP in host.output(), host.output()


def test_a_second_signal_ends_the_process_at_once(suite, env):
    host = suite.start(env)
    host.wait_for_page()
    host.request(op="stall", seconds=120)
    host.process.send_signal(signal.SIGTERM)
    time.sleep(0.5)
    sent = time.monotonic()
    host.process.send_signal(signal.SIGINT)
    assert host.wait(timeout=EXIT_TIMEOUT) == 128 + signal.SIGINT
    assert time.monotonic() - sent < 5
    assert "[shutdown] second signal" in host.output(), host.output()


def _table():
    tests = {}
    for state in (idle, downloading, installing):
        for sig in SIGNALS:
            def test(suite, env, state=state, sig=sig):
                state(suite, env, sig)
            tests[f"test_{sig.name.lower()}_while_{state.__name__}"] = test
    return tests


globals().update(_table())

if __name__ == "__main__":
    Suite().run(collect(dict(globals())))
