# shellcheck shell=bash
# mutter (GNOME's compositor, without the shell) headless on a virtual monitor, for
# test_wayland.sh (sourced): the pointer comes through its remote-desktop D-Bus interface
# (mutter_pointer.py). Natively mutter tells no one where a window is and has no
# screenshots of its own: there the same session casts the monitor through PipeWire, a
# picture is taken from the cast with GStreamer, and the window is what is not mutter's
# blue background.

compositor_start() {
  # mutter's Xwayland insists on the X socket directory's usual mode (1777), which a
  # wlroots Xwayland started earlier by root may have left at 1755.
  if [ "$MODE" = xwayland ] && [ "$(id -u)" = 0 ] && [ -d /tmp/.X11-unix ]; then
    chmod 1777 /tmp/.X11-unix
  fi
  local xwayland=(--no-x11)
  [ "$MODE" = xwayland ] && xwayland=()
  session_bus_start
  export XDG_RUNTIME_DIR=$RUNTIME WAYLAND_DISPLAY=wayland-quobex2
  POINTER=(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/mutter_pointer.py")
  if [ "$MODE" = native ]; then
    HOME=$RUNTIME pipewire >"$E2E_DIR/pipewire.log" 2>&1 &
    E2E_PIDS+=($!)
    local i
    for i in $(seq 100); do [ -S "$RUNTIME/pipewire-0" ] && break; sleep 0.05; done
    [ -S "$RUNTIME/pipewire-0" ] || { cat "$E2E_DIR/pipewire.log" >&2; fail "PipeWire did not start"; }
    # (The session manager links the cast to whoever takes pictures of it.)
    HOME=$RUNTIME wireplumber >"$E2E_DIR/wireplumber.log" 2>&1 &
    E2E_PIDS+=($!)
    # The virtual monitor is mutter's first.
    POINTER+=(--cast Meta-0)
  fi
  # The settings in memory: the desktop's own settings (or a dconf service) play no part.
  HOME=$RUNTIME GSETTINGS_BACKEND=memory \
    mutter --headless --wayland --wayland-display "$WAYLAND_DISPLAY" "${xwayland[@]}" \
    --virtual-monitor "${WIDTH}x$HEIGHT" -- sh -c "$(environment_script)" \
    >"$E2E_DIR/compositor.log" 2>&1 &
  E2E_PIDS+=($!)
  compositor_wait $! mutter
  # (mutter may start the command before it takes its names on the bus.)
  gdbus wait --session --timeout 10 org.gnome.Mutter.RemoteDesktop ||
    fail "mutter offers no remote desktop"
}

# A picture of the whole desktop from the cast, into $1.
desktop_shot() {
  local node
  node=$(awk '$1 == "node" { print $2; exit }' "$E2E_DIR/pointer.log")
  timeout 20 gst-launch-1.0 -q pipewiresrc path="$node" num-buffers=1 ! videoconvert ! \
    pngenc ! filesink location="$1" >"$E2E_DIR/gst.log" 2>&1
}

# The window in desktop picture $1: "x y width height", or nothing. mutter's background is
# blue (blue well above red); the game's stone is grey.
window_in() {
  convert "$1" -separate -delete 1 -compose difference -composite -threshold 12% -negate \
    -format '%@' info: 2>/dev/null | awk -F '[x+]' '$1 > 8 && $2 > 8 { print $3, $4, $1, $2 }'
}

# The game's window: "x y width height shell yes" (mutter floats every window; natively
# there is no X server, so a window there came through Wayland).
window_state() {
  if [ "$MODE" = xwayland ]; then
    x_window_state
    return
  fi
  desktop_shot "$E2E_DIR/desktop.png" || return 0
  local box
  box=$(window_in "$E2E_DIR/desktop.png")
  [ -n "$box" ] && echo "$box xdg_shell yes"
}

# A screenshot of the window, brought down to frame pixels.
shot() {
  if [ "$MODE" = xwayland ]; then
    x_shot "$1"
    return
  fi
  desktop_shot "$E2E_DIR/desktop.png" || fail "no picture from mutter's screen cast"
  local x y w h
  read -r x y w h <<<"$(window_in "$E2E_DIR/desktop.png")"
  [ -n "$h" ] || fail "no window in the picture from mutter's screen cast"
  convert "$E2E_DIR/desktop.png" -crop "${w}x$h+$x+$y" +repage -sample 320x240 "$1"
}
