"""Stand-ins for the desktop on the session bus: a StatusNotifierWatcher and a notification
server. Each records what it receives as JSON lines in a log file.

Usage: desktop_stubs.py watcher LOG | desktop_stubs.py watcher-no-host LOG |
       desktop_stubs.py notifications LOG [CAPABILITY,...]
"""
import json
import sys

from gi.repository import Gio, GLib

WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface></node>"""

NOTIFICATIONS_XML = """<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>"""


def main():
    kind, log_path = sys.argv[1], sys.argv[2]
    capabilities = sys.argv[3].split(",") if len(sys.argv) > 3 else ["body"]
    log = open(log_path, "a", buffering=1)
    items = []
    counter = [0]

    def record(**entry):
        log.write(json.dumps(entry) + "\n")

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            items.append(service)
            record(event="registered", service=service, sender=sender)
            invocation.return_value(None)
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        elif method == "Notify":
            app, _replaces, _icon, summary, body, actions, hints, _timeout = params.unpack()
            counter[0] += 1
            record(event="notify", app=app, summary=summary, body=body, actions=actions,
                   hints={k: str(v) for k, v in hints.items()}, sender=sender)
            invocation.return_value(GLib.Variant("(u)", (counter[0],)))
        elif method == "GetCapabilities":
            record(event="capabilities", sender=sender)
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stub", "tavrix", "1", "1.2")))
        else:
            invocation.return_value(None)

    def on_property(connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", kind != "watcher-no-host")
        return GLib.Variant("i", 0)

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if kind in ("watcher", "watcher-no-host"):
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        bus.register_object("/StatusNotifierWatcher", info.interfaces[0], on_call, on_property, None)
        name = "org.kde.StatusNotifierWatcher"
    else:
        info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML)
        bus.register_object("/org/freedesktop/Notifications", info.interfaces[0], on_call, None, None)
        name = "org.freedesktop.Notifications"
    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: record(event="ready", name=name), None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
