"""Real bridge commands called from a page of the running host."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Suite, collect, wait_until  # noqa: E402

CALL = """
try { return { ok: true, value: await window.__TAVRIX_IPC__.invoke(%s, %s) }; }
catch (error) { return { ok: false, error }; }
"""


def call(host, cmd, args="{}"):
    import json
    return host.eval(CALL % (json.dumps(cmd), args))


def test_commands_answer_from_the_page(suite, env):
    host = suite.start(env)
    host.wait_for_page()
    assert host.eval("return window.__TAVRIX_INTERNALS__.metadata.currentWindow.label") == "main"
    assert call(host, "plugin:app|version") == {"ok": True, "value": "0.1.20"}
    assert call(host, "plugin:app|name") == {"ok": True, "value": "Tavrix"}
    assert call(host, "plugin:window|inner_size")["value"] == {"width": 1440, "height": 900}
    assert call(host, "plugin:window|is_visible")["value"] is True
    assert call(host, "plugin:window|title")["value"] == "Tavrix"
    monitors = call(host, "plugin:window|available_monitors")["value"]
    assert monitors and monitors[0]["size"] == {"width": 1600, "height": 1000}, monitors
    assert call(host, "plugin:window|set_size", '{"value": {"width": 10, "height": 10}}') == {
        "ok": False, "error": 'plugin:window|set_size not allowed on window "main"'}
    assert call(host, "plugin:window|title", '{"label": "other"}')["error"] == \
        "a window may only make requests about itself"
    assert call(host, "plugin:opener|open_url", '{"url": "ftp://example.com/x"}') == {
        "ok": False, "error": "Not allowed to open url ftp://example.com/x"}
    assert call(host, "plugin:web-auth|authenticate",
                '{"payload": {"url": "https://a", "callbackScheme": "io.omberly.tavrix"}}') == {
        "ok": False, "error": "the native sign-in sheet is not available on this platform"}
    assert call(host, "plugin:push|get_token")["error"] == "push registration is not available on this platform"
    assert call(host, "plugin:menu|new")["error"] == "not supported on this platform"


def test_events_and_channels_reach_the_page(suite, env):
    host = suite.start(env)
    host.wait_for_page()
    received = host.eval("""
        const ipc = window.__TAVRIX_IPC__;
        const seen = [];
        const handler = ipc.transformCallback((event) => seen.push(event));
        const id = await ipc.invoke('plugin:event|listen', { event: 'it/ping', target: { kind: 'Any' }, handler });
        await ipc.invoke('plugin:event|emit', { event: 'it/ping', payload: { n: 1 } });
        await new Promise((resolve) => setTimeout(resolve, 200));
        await ipc.invoke('plugin:event|unlisten', { event: 'it/ping', eventId: id });
        await ipc.invoke('plugin:event|emit', { event: 'it/ping', payload: { n: 2 } });
        await new Promise((resolve) => setTimeout(resolve, 200));
        return { id, seen };
    """)
    assert received["seen"] == [{"event": "it/ping", "id": received["id"], "payload": {"n": 1}}], received


def test_calls_from_another_origin_are_refused(suite, env):
    host = suite.start(env)
    host.wait_for_page()
    # A page of another origin in the same view gets no bridge object and its messages are refused.
    host.eval("location.href = 'about:blank'; return null")
    wait_until(lambda: host.window()["url"] == "about:blank", what="navigation")
    assert host.eval("return typeof window.__TAVRIX_IPC__") == "undefined"
    answer = host.eval("""
        try { return { ok: true, value: await window.webkit.messageHandlers.tavrix.postMessage({ cmd: 'plugin:app|version', args: {} }) }; }
        catch (error) { return { ok: false, error: String(error) }; }
    """)
    assert answer["ok"] and '"ok":false' in answer["value"] and "own origin" in answer["value"], answer


if __name__ == "__main__":
    Suite().run(collect(dict(globals())))
