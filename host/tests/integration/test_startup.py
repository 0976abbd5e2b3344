"""Start-up, the embedded interface and single instance, on the real executable."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Suite, collect, wait_until  # noqa: E402

FETCH = """
const r = await fetch(%s);
return { status: r.status, type: r.headers.get('content-type'), policy: r.headers.get('content-security-policy'),
         text: await r.text() };
"""


def fetch(host, path):
    return host.eval(FETCH % json.dumps(path))


def test_entry_page_loads_in_the_configured_window(suite, env):
    host = suite.start(env)
    assert host.wait_for_page() == "Tavrix"
    state = host.window()
    assert state["visible"], state
    assert (state["width"], state["height"]) == (1440, 900), state
    assert state["url"] == "io.omberly.tavrix://localhost/", state
    assert host.eval("return location.origin") == "io.omberly.tavrix://localhost"
    assert host.eval("return window.isSecureContext") is True


def test_routes_and_directories_are_answered_from_the_table(suite, env):
    host = suite.start(env)
    host.wait_for_page()
    entry = fetch(host, "/")
    assert entry["status"] == 200 and entry["type"].startswith("text/html"), entry
    assert "<div id=\"root\">" in entry["text"]
    route = fetch(host, "/acme/tickets/42")
    assert route["status"] == 200 and route["text"] == entry["text"], route
    directory = fetch(host, "/_app/")
    assert directory["status"] == 200 and "app directory index" in directory["text"], directory
    no_index = fetch(host, "/_app/immutable/")
    assert no_index["text"] == entry["text"], no_index
    for hostile in ["/%zz%4", "/..%2F..%2Fetc%2Fpasswd", "/%00", "/" + "a" * 20000]:
        answer = fetch(host, hostile)
        assert answer["status"] == 200 and answer["text"] == entry["text"], (hostile, answer["status"])
    # A route opened directly shows the interface. (One a signed-out user may stay on: a
    # workspace route sends them on to sign-in, which opens the browser.)
    host.eval("location.href = '/forgot-password'; return null")
    wait_until(lambda: host.window()["url"].endswith("/forgot-password"), what="navigation")
    # The entry page's scripts ran and rendered the interface for that route.
    wait_until(lambda: host.eval(
        "return location.pathname === '/forgot-password' && "
        "document.querySelector('#root h1') !== null"), what="interface rendered")


def test_pages_are_served_under_the_built_policy(suite, env):
    host = suite.start(env)
    host.wait_for_page()
    meta = host.eval("return document.querySelector('meta[http-equiv=Content-Security-Policy]')?.content ?? null")
    assert meta and "script-src 'self';" in meta and "frame-src 'none';" in meta, meta
    for path in ["/", "/acme/tickets/42"]:
        page = fetch(host, path)
        assert page["policy"] == meta + "; frame-ancestors 'none'", (path, page["policy"])
    assert fetch(host, "/tavrix.png")["policy"] is None
    # Whatever gets injected into a page can neither run script nor open a frame (which could
    # reach the bridge from a document of its own).
    host.eval("""
        window.__violations = [];
        document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.effectiveDirective));
        const box = document.createElement('div');
        box.innerHTML = '<img src="data:," onerror="window.__ran = 1"><iframe src="/"></iframe>';
        document.body.append(box);
        const script = document.createElement('script');
        script.textContent = 'window.__ran = 2';
        document.body.append(script);
        return null;
    """)
    seen = wait_until(lambda: (lambda v: v if {"frame-src", "script-src-attr", "script-src-elem"} <= set(v) else None)(
        host.eval("return window.__violations")), what="refused script and frame")
    assert host.eval("return window.__ran ?? null") is None, seen
    assert host.eval("return document.querySelector('iframe').contentDocument?.body?.innerHTML ?? ''") == ""


def test_local_storage_survives_a_restart(suite, env):
    host = suite.start(env)
    host.wait_for_page()
    host.eval("localStorage.setItem('restart-check', 'kept'); return null")
    assert host.exit() == 0
    again = suite.start(env)
    again.wait_for_page()
    assert again.eval("return localStorage.getItem('restart-check')") == "kept"
    data_dir = os.path.join(env["XDG_DATA_HOME"], "io.omberly.tavrix")
    assert os.path.isdir(data_dir), os.listdir(env["XDG_DATA_HOME"])


def test_second_launch_shows_the_first_window(suite, env):
    first = suite.start(env)
    first.wait_for_page()
    first.request(op="hide")
    wait_until(lambda: not first.window()["visible"], what="window hidden")
    second = suite.start(env, control=False)
    assert second.wait(timeout=30) == 0, second.output()
    wait_until(lambda: first.window()["visible"], what="window shown again")
    assert first.process.poll() is None


if __name__ == "__main__":
    Suite().run(collect(dict(globals())))
