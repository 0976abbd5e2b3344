"""Releases as users get them: two signed releases A < B built by scripts/release, A installed
per user from its bundle, B served by devserver and installed by A itself; the Debian package."""
import argparse
import atexit
import configparser
import fcntl
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from harness import Host, Suite, collect, wait_until  # noqa: E402
from update.devserver import BANNER, ROOT, UPDATE_NOW, DevServer  # noqa: E402
from update.release import Key, tree  # noqa: E402

_parser = argparse.ArgumentParser(add_help=False)
_parser.add_argument("--ui-dist", required=True)
_parser.add_argument("--build-dir", required=True)
_parser.add_argument("--minisign", default="minisign")
ARGS, _rest = _parser.parse_known_args()
sys.argv = [sys.argv[0], *_rest]

ID = "io.omberly.tavrix"
VERSION_A = "3.4.9"
VERSION_B = "3.5.0"
TARGET = "linux-x86_64"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def bundle_name(version):
    return f"tavrix-{version}-{TARGET}.tar.gz"


class Releases:
    """A and B built once for all tests, with a key made now and devserver as the update server."""

    _built = None

    @classmethod
    def get(cls):
        if cls._built is None:
            cls._built = cls()
            atexit.register(cls._built.close)
        return cls._built

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="tavrix-release-")
        self.key = Key(ARGS.minisign, self.tmp)
        self.devserver = DevServer(self.tmp)
        self.dist = {}
        for version in (VERSION_A, VERSION_B):
            self.dist[version] = os.path.join(self.tmp, "dist-" + version)
            self.build("release", version, self.dist[version])
        # The package of B, from the same build settings (so no second build).
        self.build("deb", VERSION_B, os.path.join(self.tmp, "deb"))
        self.deb = os.path.join(self.tmp, "deb", f"tavrix_{VERSION_B}_amd64.deb")

    def settings(self, version):
        return {
            "VERSION": version,
            "AUTH_SERVER_URL": self.devserver.url,
            "UPDATE_SERVER_URL": self.devserver.url,
            "SITE_URL": self.devserver.url + "/site",
            "UPDATE_PUBLIC_KEY": self.key.public_file,
            "MAINTAINER": "Tavrix tests <tests@tavrix.test>",
            "RELEASE_BUILD_DIR": ARGS.build_dir,
            "RELEASE_UI_DIST": ARGS.ui_dist,
            "TAVRIX_TEST_CONTROL": "ON",
        }

    def build(self, script, version, dist, **overrides):
        code, output = self.attempt(script, version, dist, **overrides)
        assert code == 0, f"scripts/{script} {version} failed:\n{output[-4000:]}"
        return output

    def attempt(self, script, version, dist, **overrides):
        env = {**os.environ, **self.settings(version), "DIST_DIR": dist,
               "TAVRIX_SIGNING_KEY_FILE": self.key.secret_file, **overrides}
        # Every run on this build directory shares the release build tree: one build at a time.
        os.makedirs(ARGS.build_dir, exist_ok=True)
        with open(os.path.join(ARGS.build_dir, ".test-lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            done = subprocess.run([os.path.join(ROOT, "scripts", script)], cwd=ROOT, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900)
        return done.returncode, done.stdout.decode(errors="replace")

    def files(self, version):
        """The three files an update server serves for a release."""
        dist = self.dist[version]
        name = bundle_name(version)
        return [os.path.join(dist, name), os.path.join(dist, name + ".minisig"),
                os.path.join(dist, "latest.json")]

    def close(self):
        self.devserver.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)


class Home:
    """A user's home in the test's directory; the desktop sees it through HOME alone."""

    def __init__(self, env):
        self.tmp = env["TAVRIX_TEST_TMP"]
        self.path = os.path.join(self.tmp, "home")
        os.makedirs(self.path)
        self.env = {k: v for k, v in env.items()
                    if k not in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME")}
        self.env["HOME"] = self.path
        self.data = os.path.join(self.path, ".local", "share")
        self.installation = os.path.join(self.data, "tavrix")
        self.entry = os.path.join(self.data, "applications", ID + ".desktop")

    def unpack(self, version, releases):
        bundle = os.path.join(self.tmp, "bundle-" + version)
        os.makedirs(bundle)
        subprocess.run(["tar", "-xzf", releases.files(version)[0], "-C", bundle], check=True)
        return bundle

    def run(self, *command):
        done = subprocess.run(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return done.returncode, done.stdout.decode(errors="replace")

    def install(self, version, releases):
        before = outside_home(self)
        code, output = self.run("sh", os.path.join(self.unpack(version, releases), "install.sh"))
        assert code == 0, output
        assert output.strip() == f"Tavrix {version} is installed in {self.installation}.", output
        assert outside_home(self) == before, "the install wrote outside the user's home"

    def exec_line(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(self.entry)
        return entry["Desktop Entry"]["Exec"]

    def start(self, suite):
        host = Host(os.path.join(self.installation, "bin", "tavrix"), self.env)
        suite.hosts.append(host)
        host.connect()
        host.sock.settimeout(120)
        host.wait_for_page()
        return host


def end_copies_of(exe):
    """Ends the processes running `exe` (copies this test started outside the harness)."""
    target = os.path.realpath(exe)
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == target:
                os.kill(int(pid), signal.SIGTERM)
        except OSError:
            pass
    wait_until(lambda: not any(_runs(pid, target) for pid in filter(str.isdigit, os.listdir("/proc"))),
               timeout=30, what="the launched copy to end")


def _runs(pid, target):
    try:
        return os.path.realpath(f"/proc/{pid}/exe") == target
    except OSError:
        return False


def outside_home(home):
    """What the test directory holds beside the home (control sockets and logs excepted)."""
    return sorted(n for n in os.listdir(home.tmp)
                  if n != "home" and not n.startswith(("control-", "host-", "bundle-")))


def socket_identity(path):
    """The file at path, told apart from an earlier one there. ext4 hands a freed inode number
    to the next new file, so the restarted process's socket can have its predecessor's number;
    the change time tells them apart."""
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    return (st.st_ino, st.st_ctime_ns)


def call(host, cmd, args=None):
    script = """
try { return { ok: true, value: await window.__TAVRIX_IPC__.invoke(%s, %s) }; }
catch (error) { return { ok: false, error: String(error) }; }
"""
    return host.eval(script % (json.dumps(cmd), json.dumps(args or {})))


def test_a_release_installs_per_user_and_updates_itself_to_the_next(suite, env):
    releases = Releases.get()
    home = Home(env)
    home.install(VERSION_A, releases)

    # The desktop finds the entry, its icon in every size and the metainfo under the user's data.
    exe = os.path.join(home.installation, "bin", "tavrix")
    assert shlex.split(home.exec_line()) == [exe, "%u"]
    for size in ICON_SIZES:
        icon = os.path.join(home.data, "icons", "hicolor", f"{size}x{size}", "apps", ID + ".png")
        assert os.path.isfile(icon), icon
    assert os.path.isfile(os.path.join(home.data, "icons", "hicolor", "scalable", "apps", ID + ".svg"))
    assert f'version="{VERSION_A}"' in open(os.path.join(home.data, "metainfo", ID + ".metainfo.xml")).read()
    code, default = home.run("xdg-mime", "query", "default", "x-scheme-handler/" + ID)
    assert (code, default.strip()) == (0, ID + ".desktop"), default

    releases.devserver.serve(*releases.files(VERSION_B))
    host = home.start(suite)
    assert call(host, "plugin:app|version") == {"ok": True, "value": VERSION_A}
    banner = wait_until(lambda: host.eval(BANNER), timeout=30, what="the update banner")
    assert banner.startswith(f"Tavrix {VERSION_B} is available (you have {VERSION_A})"), banner

    pid = host.request(op="pid")
    running = os.stat(f"/proc/{pid}/exe").st_ino
    control = socket_identity(host.socket_path)
    assert host.eval(UPDATE_NOW) is True

    def restarted():
        # The same process, now running B's file from the same path (A's went with the exchange).
        if host.process.poll() is not None:
            return "ended"
        return (os.stat(f"/proc/{pid}/exe").st_ino != running and
                os.readlink(f"/proc/{pid}/exe") == os.path.realpath(exe) and "restarted")

    state = wait_until(restarted, timeout=90, what="the restart into B")
    assert state == "restarted", host.output()
    host.sock.close()
    # The restarted process binds a new control socket in place of A's.
    wait_until(lambda: socket_identity(host.socket_path) not in (None, control),
               timeout=60, what="B's control socket")
    host.connect(timeout=60)
    host.sock.settimeout(120)
    host.wait_for_page(timeout=60)
    assert call(host, "plugin:app|version") == {"ok": True, "value": VERSION_B}
    assert host.exit() == 0

    # The installation is B's bundle exactly, and the desktop entry starts B.
    assert tree(home.installation) == tree(home.unpack(VERSION_B, releases))
    command = [arg for arg in shlex.split(home.exec_line()) if arg != "%u"]
    assert home.run(*command, "--version") == (0, f"Tavrix {VERSION_B}\n")
    # Launched the way the desktop does it, from the entry. gio ends once it has started the
    # application, so the harness's process is a shell that waits after it.
    launched = Host("sh", home.env, args=("-c", 'gio launch "$1" && exec sleep 600', "sh", home.entry))
    suite.hosts.append(launched)
    try:
        launched.connect(timeout=60)
        launched.sock.settimeout(120)
        launched.wait_for_page(timeout=60)
        assert call(launched, "plugin:app|version") == {"ok": True, "value": VERSION_B}
        started = launched.request(op="pid")
        assert os.path.realpath(f"/proc/{started}/exe") == os.path.realpath(exe)
    finally:
        end_copies_of(exe)
    assert f'version="{VERSION_B}"' in open(os.path.join(home.data, "metainfo", ID + ".metainfo.xml")).read()

    # Uninstalling removes the application, its entry and icons, and forgets the URL scheme.
    code, output = home.run(os.path.join(home.installation, "install.sh"), "--uninstall")
    assert code == 0, output
    assert not os.path.exists(home.installation) and not os.path.exists(home.entry)
    assert not [f for _, _, files in os.walk(os.path.join(home.data, "icons")) for f in files]
    code, default = home.run("xdg-mime", "query", "default", "x-scheme-handler/" + ID)
    assert default.strip() == "", default


def flipped(path, into):
    """A copy of `path` with one byte in its middle changed."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data[len(data) // 2] ^= 0x01
    with open(into, "wb") as f:
        f.write(data)


def test_a_bundle_with_another_key_or_one_byte_changed_is_refused(suite, env):
    releases = Releases.get()
    home = Home(env)
    home.install(VERSION_A, releases)
    installed = tree(home.installation)
    bundle, signature, manifest_file = releases.files(VERSION_B)
    other = Key(ARGS.minisign, env["TAVRIX_TEST_TMP"], name="other")
    with open(manifest_file, encoding="utf-8") as f:
        manifest = json.load(f)

    def another_key(served):
        shutil.copyfile(bundle, os.path.join(served, os.path.basename(bundle)))
        return other.sign(os.path.join(served, os.path.basename(bundle)))

    def one_byte_changed(served):
        flipped(bundle, os.path.join(served, os.path.basename(bundle)))
        with open(signature, encoding="utf-8") as f:
            return f.read()

    cases = (("another key", another_key, "The update was signed with another key"),
             ("one byte changed", one_byte_changed,
              "The update's signature does not match the downloaded file"))
    for name, prepare, refusal in cases:
        served = os.path.join(env["TAVRIX_TEST_TMP"], name.replace(" ", "-"))
        os.makedirs(served)
        manifest["platforms"][TARGET]["signature"] = prepare(served)
        with open(os.path.join(served, "latest.json"), "w", encoding="utf-8") as f:
            json.dump(manifest, f)
        releases.devserver.serve(os.path.join(served, os.path.basename(bundle)),
                                 os.path.join(served, "latest.json"))

        host = home.start(suite)
        wait_until(lambda: host.eval(BANNER), timeout=30, what=f"the update banner ({name})")
        assert host.eval(UPDATE_NOW) is True
        failure = wait_until(lambda: host.eval(
            "return document.querySelector('[role=alert]')?.textContent ?? null"),
            timeout=60, what=f"the refusal ({name})")
        assert failure.startswith(refusal), f"{name}: {failure}"
        # A keeps working, and its installation is as it was.
        assert call(host, "plugin:app|version") == {"ok": True, "value": VERSION_A}, name
        assert tree(home.installation) == installed, name
        assert host.exit() == 0


def test_the_debian_package_puts_its_files_where_the_desktop_looks(suite, env):
    releases = Releases.get()
    root = os.path.join(env["TAVRIX_TEST_TMP"], "root")
    subprocess.run(["dpkg-deb", "-x", releases.deb, root], check=True)
    info = subprocess.run(["dpkg-deb", "-f", releases.deb, "Package", "Version", "Depends"],
                          check=True, stdout=subprocess.PIPE).stdout.decode()
    assert f"Version: {VERSION_B}" in info and "libwebkit2gtk-4.1-0" in info, info
    share = os.path.join(root, "usr", "share")
    entry = configparser.ConfigParser(interpolation=None)
    entry.read(os.path.join(share, "applications", ID + ".desktop"))
    assert entry["Desktop Entry"]["Exec"] == "tavrix %u"
    assert entry["Desktop Entry"]["Icon"] == ID
    assert f"x-scheme-handler/{ID};" in entry["Desktop Entry"]["MimeType"]
    for size in ICON_SIZES:
        assert os.path.isfile(os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps", ID + ".png"))
    assert os.path.isfile(os.path.join(share, "metainfo", ID + ".metainfo.xml"))
    exe = os.path.join(root, "usr", "bin", "tavrix")
    assert subprocess.run([exe, "--version"], stdout=subprocess.PIPE).stdout == f"Tavrix {VERSION_B}\n".encode()
    # Nothing outside /usr, and no installation marker: the package manager owns these files.
    assert sorted(os.listdir(root)) == ["usr"]
    assert not [f for _, _, files in os.walk(root) for f in files if f == ".tavrix-installation"]

    # A package-managed copy says in its update check that updates come from elsewhere, and
    # offers nothing to install even with a newer release on the server.
    releases.devserver.serve(*releases.files(VERSION_B))
    host = Host(exe, env)
    suite.hosts.append(host)
    host.connect()
    host.wait_for_page()
    answer = call(host, "plugin:updater|check", {"timeout": 15000})
    assert answer["ok"] and answer["value"]["managed"] is True, answer
    assert "package manager" in answer["value"]["message"], answer
    assert host.exit() == 0


def test_bad_release_settings_are_refused_with_a_clear_error_and_nothing_written(suite, env):
    releases = Releases.get()
    tmp = env["TAVRIX_TEST_TMP"]
    other = Key(ARGS.minisign, tmp, name="other")
    cases = (
        ("release", {"VERSION": "3.5"}, "VERSION must be a semantic version such as 1.4.0 (got '3.5')"),
        ("release", {"UPDATE_SERVER_URL": "http://updates.example.com"},
         "UPDATE_SERVER_URL must use https outside this machine"),
        ("release", {"AUTH_SERVER_URL": "https://auth.example.com/\"$(id)"},
         "AUTH_SERVER_URL must be an http(s) address"),
        ("release", {"UPDATE_PUBLIC_KEY": "bm90IGEga2V5Cg=="}, "UPDATE_PUBLIC_KEY is not a minisign public key"),
        ("release", {"UPDATE_PUBLIC_KEY": ""}, "UPDATE_PUBLIC_KEY must name the update public key"),
        ("release", {"TAVRIX_SIGNING_KEY_FILE": ""}, "TAVRIX_SIGNING_KEY_FILE must name the minisign secret key"),
        ("release", {"TAVRIX_SIGNING_KEY_FILE": os.path.join(tmp, "missing.key")}, "cannot be read"),
        # Signed with a key the built-in public key does not accept: every copy would refuse it.
        ("release", {"TAVRIX_SIGNING_KEY_FILE": other.secret_file},
         "the signing key does not belong to UPDATE_PUBLIC_KEY"),
        ("deb", {"MAINTAINER": "Tavrix tests"}, "MAINTAINER must read \"Name <address>\""),
    )
    for script, overrides, message in cases:
        dist = os.path.join(tmp, "dist")
        code, output = releases.attempt(script, VERSION_B, dist, **overrides)
        assert code != 0 and message in output, f"{script} {overrides}: {output[-2000:]}"
        assert not os.path.exists(dist) or os.listdir(dist) == [], f"{script} {overrides} wrote files"


if __name__ == "__main__":
    Suite().run(collect(dict(globals())))
