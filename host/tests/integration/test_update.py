"""An update installed from the page into an installation, and the restart into it."""
import argparse
import json
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import DEFAULT_TIMEOUT, Host, Suite, collect, wait_until  # noqa: E402
from update.devserver import BANNER, UPDATE_NOW, DevServer  # noqa: E402
from update.release import (  # noqa: E402
    BUNDLE_NAME, EXECUTABLE, MANIFEST_PATH, Key, ReleaseServer, make_bundle, make_installation,
    manifest, tree)

# Builds taken from the command line beside the harness's own --exe.
_parser = argparse.ArgumentParser(add_help=False)
_parser.add_argument("--version", required=True)
_parser.add_argument("--next-exe", required=True)
_parser.add_argument("--next-version", required=True)
_parser.add_argument("--minisign", default="minisign")
BUILDS, _rest = _parser.parse_known_args()
sys.argv = [sys.argv[0], *_rest]

BUNDLE_PATH = "/bundles/" + BUNDLE_NAME

CALL = """
try { return { ok: true, value: await window.__TAVRIX_IPC__.invoke(%s, %s) }; }
catch (error) { return { ok: false, error: String(error) }; }
"""

# Runs download_and_install with a channel and answers the outcome with every delivery the
# channel made, once the channel has ended.
INSTALL = """
const ipc = window.__TAVRIX_IPC__;
const deliveries = [];
let ended;
const closed = new Promise((resolve) => { ended = resolve; });
const id = ipc.transformCallback((delivery) => {
  deliveries.push(delivery);
  if (delivery.end) ended();
});
let outcome;
try {
  outcome = { ok: true, value: await ipc.invoke('plugin:updater|download_and_install',
                                                { rid: %d, onEvent: '__CHANNEL__:' + id }) };
} catch (error) {
  outcome = { ok: false, error: String(error) };
}
await Promise.race([closed, new Promise((resolve) => setTimeout(resolve, 10000))]);
return { outcome, deliveries };
"""

# Asks for the restart after this script's answer has left, so the answer is not lost with the
# process. A restart must never answer: any answer is kept for the test to read, and reported at
# once to the release server (a synchronous request, so it leaves before the page can go).
RESTART = """
const report = (outcome) => {
  window.__restartOutcome = outcome;
  try {
    const request = new XMLHttpRequest();
    request.open('GET', %s + '/restart-answered?' + encodeURIComponent(outcome), false);
    request.send();
  } catch {}
};
setTimeout(() => {
  window.__TAVRIX_IPC__.invoke('plugin:process|restart', {}).then(
    () => report('resolved'),
    (error) => report('refused: ' + String(error)));
}, 50);
return null;
"""


def call(host, cmd, args=None):
    return host.eval(CALL % (json.dumps(cmd), json.dumps(args or {})))


class Release:
    """An installed copy of the current test build and a signed bundle of the next one."""

    def __init__(self, suite, env):
        tmp = env["TAVRIX_TEST_TMP"]
        self.key = Key(BUILDS.minisign, tmp)
        self.parent = os.path.join(tmp, "opt")
        self.prefix = make_installation(os.path.join(self.parent, "tavrix"), suite.args.exe,
                                        {"share/tavrix/release": BUILDS.version,
                                         "share/tavrix/retired": "dropped by the next release"})
        self.next = make_installation(os.path.join(tmp, "next"), BUILDS.next_exe,
                                      {"share/tavrix/release": BUILDS.next_version,
                                       "share/tavrix/added": "new in the next release"})
        self.bundle_file = os.path.join(tmp, BUNDLE_NAME)
        self.bundle = make_bundle(self.next, self.bundle_file)
        self.signature = self.key.sign(self.bundle_file)
        self.server = ReleaseServer()
        self.env = dict(env)
        self.env["TAVRIX_TEST_UPDATE_BASE_URL"] = self.server.url
        self.env["TAVRIX_TEST_UPDATE_PUBLIC_KEY"] = self.key.setting()

    def publish(self, bundle):
        body = json.dumps(manifest(BUILDS.next_version, self.server.url + BUNDLE_PATH, self.signature))
        self.server.serve(MANIFEST_PATH, "application/json", body.encode())
        self.server.serve(BUNDLE_PATH, "application/gzip", bundle)

    def start(self, suite):
        host = Host(os.path.join(self.prefix, EXECUTABLE), self.env)
        suite.hosts.append(host)
        host.connect()
        # Installing reads and writes a few MiB; on a busy machine it may take a while.
        host.sock.settimeout(120)
        host.wait_for_page()
        return host

    def siblings(self):
        """What lies beside the installation: only itself once an install has finished."""
        return sorted(os.listdir(self.parent))


def offered(host):
    answer = call(host, "plugin:updater|check", {"timeout": 15000})
    assert answer["ok"], answer
    record = answer["value"]
    assert record is not None, "the newer release was not offered"
    assert record["version"] == BUILDS.next_version, record
    assert record["currentVersion"] == BUILDS.version, record
    assert record["body"] == "Fixes and improvements", record
    return record


def install(host, rid):
    answer = host.eval(INSTALL % rid)
    deliveries = sorted(answer["deliveries"], key=lambda d: d["index"])
    assert deliveries and deliveries[-1].get("end"), f"the channel did not end: {answer}"
    events = [d["message"] for d in deliveries if "message" in d]
    return answer["outcome"], events


def test_the_new_version_is_installed_and_restarted_into(suite, env):
    release = Release(suite, env)
    try:
        release.publish(release.bundle)
        host = release.start(suite)
        assert call(host, "plugin:app|version") == {"ok": True, "value": BUILDS.version}

        record = offered(host)
        outcome, events = install(host, record["rid"])
        assert outcome == {"ok": True, "value": None}, (outcome, events[:2])
        assert events[0] == {"event": "Started", "data": {"contentLength": len(release.bundle)}}, events
        assert events[-1] == {"event": "Finished", "data": {}}, events
        progress = events[1:-1]
        assert progress and all(e["event"] == "Progress" for e in progress), events
        assert sum(e["data"]["chunkLength"] for e in progress) == len(release.bundle), events

        # The installation is now exactly the bundle's tree, and nothing is left beside it.
        assert tree(release.prefix) == tree(release.next)
        assert release.siblings() == ["tavrix"]

        pid = host.request(op="pid")
        installed = os.path.realpath(os.path.join(release.prefix, EXECUTABLE))
        host.eval(RESTART % json.dumps(release.server.url))

        def restarted():
            # The same process, now running the installed file rather than the replaced one.
            if host.process.poll() is not None:
                return "ended"
            return os.readlink(f"/proc/{pid}/exe") == installed and "restarted"

        try:
            state = wait_until(restarted, timeout=60, what="the restart into the installed executable")
        except AssertionError:
            refusal = host.eval("return window.__restartOutcome ?? null")
            raise AssertionError(f"not restarted (restart: {refusal}): {host.output()}")
        assert state == "restarted", f"the host ended instead of restarting: {host.output()}"
        answered = [r for r in release.server.requests if r.startswith("/restart-answered")]
        assert answered == [], f"the restart answered the page before the process was replaced: {answered}"

        host.sock.close()
        host.connect(timeout=60)
        host.sock.settimeout(120)
        host.wait_for_page(timeout=60)
        assert host.request(op="pid") == pid
        assert call(host, "plugin:app|version") == {"ok": True, "value": BUILDS.next_version}
        # The restarted instance checks as the version it is: nothing newer is on offer.
        assert call(host, "plugin:updater|check") == {"ok": True, "value": None}
        assert tree(release.prefix) == tree(release.next)
        assert host.exit() == 0
    finally:
        release.server.close()


def test_a_tampered_bundle_is_refused_and_the_installation_kept(suite, env):
    release = Release(suite, env)
    try:
        # A well-formed bundle put in place of the signed one: only the signature can tell.
        altered = os.path.join(env["TAVRIX_TEST_TMP"], "altered")
        shutil.copytree(release.next, altered)
        with open(os.path.join(altered, "share/tavrix/added"), "a", encoding="utf-8") as f:
            f.write(" and something else")
        release.publish(make_bundle(altered, os.path.join(env["TAVRIX_TEST_TMP"], "altered.tar.gz")))
        before = tree(release.prefix)
        host = release.start(suite)

        record = offered(host)
        outcome, events = install(host, record["rid"])
        assert outcome == {"ok": False,
                           "error": "The update's signature does not match the downloaded file"}, (outcome, events[:2])
        assert events and events[0]["event"] == "Started", events
        assert tree(release.prefix) == before
        assert release.siblings() == ["tavrix"]
        # The running instance is unaffected, and the installation still starts as itself.
        assert call(host, "plugin:app|version") == {"ok": True, "value": BUILDS.version}
        assert host.exit() == 0

        again = release.start(suite)
        assert call(again, "plugin:app|version") == {"ok": True, "value": BUILDS.version}
        assert again.exit() == 0
    finally:
        release.server.close()


def test_devserver_offers_the_next_version_and_the_banner_installs_it(suite, env):
    release = Release(suite, env)
    release.server.close()
    devserver = DevServer(env["TAVRIX_TEST_TMP"])
    try:
        devserver.publish(BUILDS.next_version, release.bundle_file, release.signature)
        release.env["TAVRIX_TEST_UPDATE_BASE_URL"] = devserver.url
        host = release.start(suite)
        page_up = time.time()
        # The banner's first check runs 8 s after the root layout mounts; the next would come 6 h
        # later, so a banner within a minute of the start page is the first check's (a busy
        # machine may take a few seconds more than 8 to show it).
        banner = wait_until(lambda: host.eval(BANNER), timeout=60, what="the update banner")
        shown_after = time.time() - page_up
        assert shown_after < 60, f"the banner took {shown_after:.1f} s after the start page"
        assert time.time() - host.started_at > 8, "the first check waits 8 s"
        assert banner.startswith(f"Tavrix {BUILDS.next_version} is available (you have {BUILDS.version})"), banner

        pid = host.request(op="pid")
        installed = os.path.realpath(os.path.join(release.prefix, EXECUTABLE))
        # The running file has the installed path until the install replaces it, so the path
        # alone would count a restart before the install has even finished: the file is compared.
        old_image = os.stat(f"/proc/{pid}/exe").st_ino
        assert host.eval(UPDATE_NOW) is True

        def restarted():
            if host.process.poll() is not None:
                return "ended"
            running = os.stat(f"/proc/{pid}/exe").st_ino
            return running != old_image and running == os.stat(installed).st_ino and "restarted"

        try:
            state = wait_until(restarted, timeout=90, what="the restart into the installed release")
        except AssertionError:
            raise AssertionError(f"not restarted: {host.output()}\n{devserver.output()[-2000:]}")
        assert state == "restarted", host.output()
        assert tree(release.prefix) == tree(release.next)
        host.sock.close()
        host.connect(timeout=60)
        host.sock.settimeout(120)
        host.wait_for_page(timeout=60)
        assert call(host, "plugin:app|version") == {"ok": True, "value": BUILDS.next_version}
        assert host.exit() == 0
    finally:
        devserver.stop()


if __name__ == "__main__":
    Suite().run(collect(dict(globals())))
