# shellcheck shell=bash
# mutter (GNOME's compositor, without the shell) headless on a virtual monitor, for
# test_wayland.sh (sourced): the pointer comes through its remote-desktop D-Bus interface
# (mutter_pointer.py).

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
  POINTER=(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/mutter_pointer.py")
}

window_state() { x_window_state; }
shot() { x_shot "$1"; }
