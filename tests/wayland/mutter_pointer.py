#!/usr/bin/python3
# A pointer for a headless mutter, through its remote-desktop D-Bus interface (mutter has
# no virtual-pointer protocol). The interface places the pointer absolutely only on a
# screen-cast stream, which needs a PipeWire daemon; relative motion needs none, and on a
# virtual device it is not accelerated, so the pointer is first pushed into the top-left
# corner (where the desktop stops it) and from there moved by differences.
# Runs under Debian's python3 (python3-gi), with DBUS_SESSION_BUS_ADDRESS naming mutter's bus.
# Usage: mutter_pointer.py [--cast MONITOR], then the commands of virtual_pointer on its
# input, one a line: "move X Y", "press", "release". Prints "ready" once the pointer is at
# 0,0. With --cast, the session also casts the monitor (through PipeWire, which must run):
# "node N" before "ready" names the PipeWire node that carries the pictures. Mutter ends the
# session when this program leaves the bus, at the end of its input.
import sys

from gi.repository import Gio, GLib

NAME = "org.gnome.Mutter.RemoteDesktop"
LEFT_BUTTON = 0x110  # BTN_LEFT of the kernel's input codes

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(path, interface, method, signature=None, args=(), reply=None):
    parameters = GLib.Variant(signature, args) if signature else None
    reply_type = GLib.VariantType(reply) if reply else None
    return bus.call_sync(NAME, path, interface, method, parameters, reply_type,
                         Gio.DBusCallFlags.NONE, -1, None)


session = call("/org/gnome/Mutter/RemoteDesktop", NAME, "CreateSession", reply="(o)")[0]
nodes = []
if sys.argv[1:2] == ["--cast"]:
    CAST = "org.gnome.Mutter.ScreenCast"
    session_id = call(session, "org.freedesktop.DBus.Properties", "Get", "(ss)",
                      (NAME + ".Session", "SessionId"), "(v)")[0]
    cast = bus.call_sync(CAST, "/org/gnome/Mutter/ScreenCast", CAST, "CreateSession",
                         GLib.Variant("(a{sv})", ({"remote-desktop-session-id":
                                                   GLib.Variant("s", session_id)},)),
                         GLib.VariantType("(o)"), Gio.DBusCallFlags.NONE, -1, None)[0]
    stream = bus.call_sync(CAST, cast, CAST + ".Session", "RecordMonitor",
                           GLib.Variant("(sa{sv})", (sys.argv[2], {})),
                           GLib.VariantType("(o)"), Gio.DBusCallFlags.NONE, -1, None)[0]
    bus.signal_subscribe(CAST, CAST + ".Stream", "PipeWireStreamAdded", stream, None,
                         Gio.DBusSignalFlags.NONE,
                         lambda *signal: nodes.append(signal[5].unpack()[0]))
call(session, NAME + ".Session", "Start")
if sys.argv[1:2] == ["--cast"]:
    while not nodes:
        GLib.MainContext.default().iteration(True)
    print("node", nodes[0], flush=True)


def notify(method, signature, *args):
    call(session, NAME + ".Session", method, signature, args)


notify("NotifyPointerMotionRelative", "(dd)", -100000.0, -100000.0)
x, y = 0, 0
print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    if len(words) == 3 and words[0] == "move":
        to_x, to_y = int(words[1]), int(words[2])
        notify("NotifyPointerMotionRelative", "(dd)", float(to_x - x), float(to_y - y))
        x, y = to_x, to_y
    elif words in (["press"], ["release"]):
        notify("NotifyPointerButton", "(ib)", LEFT_BUTTON, words[0] == "press")
    else:
        print("mutter_pointer: unknown command", line, end="", file=sys.stderr)
