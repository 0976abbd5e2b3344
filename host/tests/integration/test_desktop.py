"""Tray, window life cycle, deep links and notifications of the real executable, with stand-ins
for the desktop on the session bus."""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Suite, collect, wait_until  # noqa: E402

from gi.repository import Gio, GLib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REGISTER = os.path.join(HERE, "..", "..", "app", "desktop", "register.sh")
CALLBACK = "io.omberly.tavrix://oauth/callback?code=abc&state=xyz"


def read_log(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


class Stub:
    def __init__(self, kind, env, capabilities=None):
        self.log = os.path.join(env["TAVRIX_TEST_TMP"], f"{kind}.log")
        if os.path.exists(self.log):
            os.remove(self.log)
        extra = [",".join(capabilities)] if capabilities else []
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "desktop_stubs.py"), kind, self.log, *extra],
                                        env=env)
        wait_until(lambda: any(e["event"] == "ready" for e in read_log(self.log)), what=f"{kind} stub")

    def entries(self, event):
        return [e for e in read_log(self.log) if e["event"] == event]

    def stop(self):
        self.process.kill()
        self.process.wait()


def bus_for(env):
    return Gio.DBusConnection.new_for_address_sync(
        env["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def invoke(host, cmd, args="{}"):
    return host.eval("try { return { ok: true, value: await window.__TAVRIX_IPC__.invoke(%s, %s) }; }"
                     " catch (error) { return { ok: false, error }; }" % (json.dumps(cmd), args))


def start_counter(host):
    host.eval("window.__count = 0; window.__timer = setInterval(() => { window.__count += 1; }, 20); return null")


def tray_item(watcher):
    return wait_until(lambda: watcher.entries("registered"), what="tray registration")[0]["service"]


def menu_ids(bus, item):
    reply = bus.call_sync(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                          GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000, None)
    _revision, (_root, _props, children) = reply.unpack()
    return {child[1]["label"]: child[0] for child in children}


def click_menu(bus, item, label):
    ids = menu_ids(bus, item)
    bus.call_sync(item, "/MenuBar", "com.canonical.dbusmenu", "Event",
                  GLib.Variant("(isvu)", (ids[label], "clicked", GLib.Variant("i", 0), 0)),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def test_tray_brings_back_the_hidden_window_on_the_same_page(suite, env):
    watcher = Stub("watcher", env)
    try:
        host = suite.start(env)
        host.wait_for_page()
        item = tray_item(watcher)
        bus = bus_for(env)
        assert set(menu_ids(bus, item)) == {"Open Tavrix", "Quit Tavrix"}
        props = bus.call_sync(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                              GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), None,
                              Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        assert props["Id"] == "main" and props["ToolTip"][2] == "Tavrix" and props["ItemIsMenu"] is False
        assert props["IconPixmap"], "the tray carries the application icon"
        start_counter(host)
        host.request(op="close")
        wait_until(lambda: not host.window()["visible"], what="window hidden on close")
        seen = host.eval("return window.__count")
        wait_until(lambda: host.eval("return window.__count") > seen + 10, what="page running while hidden")
        bus.call_sync(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                      GLib.Variant("(ii)", (0, 0)), None, Gio.DBusCallFlags.NONE, 5000, None)
        wait_until(lambda: host.window()["visible"], what="window shown by a primary click")
        assert host.eval("return typeof window.__timer") == "number", "same page, not a fresh load"
        host.request(op="close")
        wait_until(lambda: not host.window()["visible"], what="hidden again")
        click_menu(bus, item, "Open Tavrix")
        wait_until(lambda: host.window()["visible"], what="window shown by Open Tavrix")
        host.request(op="close")
        wait_until(lambda: not host.window()["visible"], what="hidden before quitting")
        click_menu(bus, item, "Quit Tavrix")
        assert host.wait(timeout=30) == 0
    finally:
        watcher.stop()


def test_without_a_watcher_the_tray_does_not_stop_start_up(suite, env):
    host = suite.start(env)
    assert host.wait_for_page()
    assert host.process.poll() is None


class RootWatch:
    """Records the client messages sent to the root window (what a window manager receives)."""

    def __init__(self, env):
        self.log = os.path.join(env["TAVRIX_TEST_TMP"], "root-events.log")
        self.out = open(self.log, "w")
        self.process = subprocess.Popen(["xev", "-root", "-event", "substructure"], env=env,
                                        stdout=self.out, stderr=subprocess.STDOUT)
        time.sleep(0.3)

    def text(self):
        self.out.flush()
        with open(self.log) as f:
            return f.read()

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.out.close()


def press_ctrl_w(env, xid):
    # A real key press (XTEST) into the focused window, as a keyboard makes it.
    subprocess.run(["xdotool", "windowfocus", "--sync", str(xid), "key", "--clearmodifiers", "ctrl+w"],
                   env=env, check=True, timeout=10)


def xprop(env, xid, name):
    return subprocess.run(["xprop", "-id", str(xid), name], env=env, capture_output=True, text=True,
                          check=True).stdout.strip()


def test_without_a_tray_host_closing_minimizes_and_the_window_has_its_icon(suite, env):
    # No StatusNotifierWatcher and no XEmbed tray: a hidden window could never come back.
    host = suite.start(env)
    host.wait_for_page()
    state = host.window()
    assert state["icon"] == {"width": 256, "height": 256}, state
    assert "_NET_WM_ICON(CARDINAL)" in xprop(env, state["xid"], "_NET_WM_ICON")
    start_counter(host)
    root = RootWatch(env)
    try:
        host.request(op="close")
        wait_until(lambda: "WM_CHANGE_STATE" in root.text(), what="a request to minimise")
        assert host.window()["visible"], "closing must not hide the window without a tray"
        seen = host.eval("return window.__count")
        wait_until(lambda: host.eval("return window.__count") > seen + 10, what="page still running")
        # Ctrl+W does what the close button does.
        before = root.text().count("WM_CHANGE_STATE")
        press_ctrl_w(env, state["xid"])
        wait_until(lambda: root.text().count("WM_CHANGE_STATE") > before, what="Ctrl+W minimising")
        assert host.window()["visible"]
    finally:
        root.stop()


def test_a_watcher_without_a_host_counts_as_no_tray(suite, env):
    watcher = Stub("watcher-no-host", env)
    try:
        host = suite.start(env)
        host.wait_for_page()
        tray_item(watcher)
        host.request(op="close")
        time.sleep(0.5)
        assert host.window()["visible"], "nothing shows the item: the window must stay reachable"
    finally:
        watcher.stop()


def test_ctrl_w_hides_the_window_like_the_close_button(suite, env):
    watcher = Stub("watcher", env)
    try:
        host = suite.start(env)
        host.wait_for_page()
        tray_item(watcher)
        xid = host.window()["xid"]
        press_ctrl_w(env, xid)
        wait_until(lambda: not host.window()["visible"], what="window hidden by Ctrl+W")
        assert host.process.poll() is None
    finally:
        watcher.stop()


def test_a_deep_link_presents_the_hidden_window_with_the_launchers_token(suite, env):
    watcher = Stub("watcher", env)
    try:
        host = suite.start(env)
        host.wait_for_page()
        tray_item(watcher)
        host.eval("""
            window.__links = [];
            const ipc = window.__TAVRIX_IPC__;
            const handler = ipc.transformCallback((event) => window.__links.push(event.payload));
            await ipc.invoke('plugin:event|listen', { event: 'deep-link://new-url', target: { kind: 'Any' }, handler });
            return null;
        """)
        host.request(op="close")
        wait_until(lambda: not host.window()["visible"], what="window hidden")
        token = "tavrix-test-launch_TIME4242"
        launcher_env = dict(env, DESKTOP_STARTUP_ID=token)
        launched = suite.start(launcher_env, args=[CALLBACK], control=False)
        assert launched.wait(timeout=30) == 0, launched.output()
        assert wait_until(lambda: host.eval("return window.__links"), what="deep-link event") == [[CALLBACK]]
        state = wait_until(lambda: (lambda s: s if s["visible"] else None)(host.window()), what="window shown")
        assert token in xprop(env, state["xid"], "_NET_STARTUP_ID"), "the launcher's token reaches the window"
    finally:
        watcher.stop()


def default_browser(env, entry):
    """Makes the desktop entry `entry` (its lines) the user's handler of web addresses."""
    apps = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    name = "org.example.StubBrowser.desktop"
    with open(os.path.join(apps, name), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Stub browser\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n" + "\n".join(entry) + "\n")
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write(f"[Default Applications]\nx-scheme-handler/http={name}\nx-scheme-handler/https={name}\n")
    return env


def test_sign_in_shows_its_error_when_the_browser_cannot_be_opened(suite, env):
    # A browser started through the session bus that is not there: the launch itself fails.
    env = default_browser(env, ["DBusActivatable=true", "Exec=/bin/true %u"])
    host = suite.start(env)
    host.wait_for_page()
    host.eval("location.href = '/login'; return null")
    heading = wait_until(lambda: host.eval("""
        const h = document.querySelector('h1')?.textContent ?? '';
        return location.pathname === '/login' && h !== 'Redirecting to sign-in…' ? h : null;
    """), what="sign-in outcome")
    assert heading == "Sign-in didn't finish", heading
    alert = host.eval("return document.querySelector('[role=alert]')?.textContent ?? ''")
    assert alert.startswith("Could not open your browser: "), alert


def test_window_open_of_an_allowed_address_goes_to_the_system_browser(suite, env):
    log = os.path.join(env["TAVRIX_TEST_TMP"], "browser.log")
    script = os.path.join(env["TAVRIX_TEST_TMP"], "browser.sh")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\necho "$1" >> "{log}"\n')
    os.chmod(script, 0o755)
    env = default_browser(env, [f"Exec={script} %u"])
    host = suite.start(env)
    host.wait_for_page()
    assert host.eval("""
        const a = window.open('file:///etc/passwd', '_blank');
        const b = window.open('https://auth.example.test/oauth/authorize?state=1', '_blank', 'noopener');
        return [a, b];
    """) == [None, None]
    opened = wait_until(lambda: os.path.exists(log) and open(log).read().split(), what="browser started")
    time.sleep(0.5)
    assert open(log).read().split() == ["https://auth.example.test/oauth/authorize?state=1"], opened
    assert host.window()["url"] == "io.omberly.tavrix://localhost/"


def test_deep_links_reach_the_page(suite, env):
    host = suite.start(env, args=[CALLBACK])
    host.wait_for_page()
    assert invoke(host, "plugin:deep-link|get_current") == {"ok": True, "value": [CALLBACK]}
    host.eval("""
        window.__links = [];
        const ipc = window.__TAVRIX_IPC__;
        const handler = ipc.transformCallback((event) => window.__links.push(event.payload));
        await ipc.invoke('plugin:event|listen', { event: 'deep-link://new-url', target: { kind: 'Any' }, handler });
        return null;
    """)
    first = "io.omberly.tavrix://oauth/callback?code=1&state=a"
    second = "io.omberly.tavrix://elsewhere/path?x=1"
    for url in (first, second):
        launched = suite.start(env, args=[url], control=False)
        assert launched.wait(timeout=30) == 0, launched.output()
    links = wait_until(lambda: (lambda v: v if len(v) >= 2 else None)(host.eval("return window.__links")),
                       what="two deep-link events")
    assert links == [[first], [second]], links
    assert invoke(host, "plugin:deep-link|get_current")["value"] == [second]


def test_started_without_url_has_no_current_link(suite, env):
    host = suite.start(env)
    host.wait_for_page()
    assert invoke(host, "plugin:deep-link|get_current") == {"ok": True, "value": None}


def test_xdg_open_reaches_the_running_application(suite, env):
    subprocess.run(["sh", REGISTER, suite.args.exe], env=env, check=True, capture_output=True)
    entry = os.path.join(env["XDG_DATA_HOME"], "applications", "io.omberly.tavrix.desktop")
    assert "MimeType=x-scheme-handler/io.omberly.tavrix;" in open(entry).read()
    host = suite.start(env)
    host.wait_for_page()
    host.eval("""
        window.__links = [];
        const ipc = window.__TAVRIX_IPC__;
        const handler = ipc.transformCallback((event) => window.__links.push(event.payload));
        await ipc.invoke('plugin:event|listen', { event: 'deep-link://new-url', target: { kind: 'Any' }, handler });
        return null;
    """)
    subprocess.run(["xdg-open", CALLBACK], env=env, check=True, timeout=60)
    links = wait_until(lambda: host.eval("return window.__links"), what="deep link through xdg-open")
    assert links == [[CALLBACK]], links


def test_notifications_reach_the_notification_server(suite, env):
    server = Stub("notifications", env)
    try:
        host = suite.start(env)
        host.wait_for_page()
        assert invoke(host, "plugin:notification|is_permission_granted") == {"ok": True, "value": True}
        assert invoke(host, "plugin:notification|request_permission")["value"] == "granted"
        assert invoke(host, "plugin:notification|notify",
                      '{"options": {"title": "New ticket", "body": "Printer on fire", "sound": "x"}}') == \
            {"ok": True, "value": None}
        posted = wait_until(lambda: server.entries("notify"), what="notification posted")
        assert (posted[0]["summary"], posted[0]["body"]) == ("New ticket", "Printer on fire"), posted
        # The page's own notification object goes the same way.
        wait_until(lambda: host.eval("return Notification.permission") == "granted", what="page permission")
        host.eval("new Notification('From page', { body: 'hello' }); return null")
        wait_until(lambda: len(server.entries("notify")) >= 2, what="page notification")
        assert server.entries("notify")[1]["summary"] == "From page"
    finally:
        server.stop()


MARKUP_TITLE = 'NW-7 <b>Refund</b> <u>now</u> <a href="https://evil.example/">help</a> <img src="https://evil.example/x.png"/> & co'


def test_notification_text_is_escaped_for_servers_that_parse_markup(suite, env):
    for capabilities, escaped in ((["body", "body-markup", "body-hyperlinks", "body-images"], True), (["body"], False)):
        server = Stub("notifications", env, capabilities)
        try:
            host = suite.start(env)
            host.wait_for_page()
            invoke(host, "plugin:notification|notify", json.dumps({"options": {"title": MARKUP_TITLE, "body": MARKUP_TITLE + ": hi"}}))
            posted = wait_until(lambda: server.entries("notify"), what="notification posted")[0]
            if escaped:
                want = GLib.markup_escape_text(MARKUP_TITLE)
                assert (posted["summary"], posted["body"]) == (want, want + ": hi"), posted
                assert "<" not in posted["summary"] + posted["body"]
            else:
                # Plain-text servers show the text as it is.
                assert (posted["summary"], posted["body"]) == (MARKUP_TITLE, MARKUP_TITLE + ": hi"), posted
            host.exit()
        finally:
            server.stop()


def test_without_a_notification_server_nothing_blocks(suite, env):
    # A bus of our own with no activatable services: nothing can answer for notifications.
    config = os.path.join(env["TAVRIX_TEST_TMP"], "bus.conf")
    with open(config, "w") as f:
        f.write("""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>""")
    bus = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, text=True)
    try:
        private = dict(env)
        private["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        host = suite.start(private)
        host.wait_for_page()
        started = time.monotonic()
        assert invoke(host, "plugin:notification|is_permission_granted") == {"ok": True, "value": False}
        assert invoke(host, "plugin:notification|request_permission")["value"] == "denied"
        assert invoke(host, "plugin:notification|notify", '{"options": {"title": "t", "body": "b"}}')["ok"]
        # Waiting for the absent service would take D-Bus's 25 s call timeout; the bound leaves a
        # busy machine room below that.
        assert time.monotonic() - started < 15, "notification calls must not wait for a service"
        assert host.eval("return 1 + 1") == 2
    finally:
        bus.kill()
        bus.wait()


if __name__ == "__main__":
    Suite().run(collect(dict(globals())))
