#!/usr/bin/python3
# A screenshot of an area of KWin's desktop, through its ScreenShot2 D-Bus interface (KWin
# has no screen-copy protocol for grim). KWin writes the raw image into a pipe and answers
# with its size and layout; it serves only trusted programs unless started with
# KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1, and only with OpenGL compositing.
# Runs under Debian's python3 (python3-gi), with DBUS_SESSION_BUS_ADDRESS naming KWin's bus.
# Usage: kwin_shot.py X Y WIDTH HEIGHT OUT: writes OUT as 8-bit BGRA, WIDTH x HEIGHT.
import os
import sys

from gi.repository import Gio, GLib

QIMAGE_FORMATS = {4, 5, 6}  # RGB32, ARGB32, ARGB32_Premultiplied: B, G, R, A in memory

x, y, width, height = (int(word) for word in sys.argv[1:5])
out = sys.argv[5]
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
read_end, write_end = os.pipe()
fds = Gio.UnixFDList.new()
handle = fds.append(write_end)
os.close(write_end)
# native-resolution: desktop pixels, not the output's device pixels (the same here).
options = {"native-resolution": GLib.Variant("b", True)}
reply, _ = bus.call_with_unix_fd_list_sync(
    "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
    GLib.Variant("(iiuua{sv}h)", (x, y, width, height, options, handle)),
    GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, -1, fds, None)
results = reply.unpack()[0]
fds = None  # closes this process's copy of the write end, so the read below ends
with os.fdopen(read_end, "rb") as pipe:
    data = pipe.read()
got_width, got_height, stride = results["width"], results["height"], results["stride"]
if (got_width, got_height) != (width, height) or results["format"] not in QIMAGE_FORMATS:
    sys.exit(f"kwin_shot: got {got_width}x{got_height}, format {results['format']}")
with open(out, "wb") as bgra:
    for row in range(height):
        bgra.write(data[row * stride:row * stride + width * 4])
