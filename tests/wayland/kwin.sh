# shellcheck shell=bash
# KWin on its virtual backend, for test_wayland.sh (sourced): the pointer comes through its
# fake-input protocol (virtual_pointer), the window's place from a script run in KWin and
# the screenshots from its screenshot interface (kwin_shot.py); KWin offers the first and
# the last to any client only when told to skip its permission checks.

compositor_start() {
  # KWin carries a file capability (cap_sys_resource, for its scheduling); where that
  # capability is outside the bounding set (a container), running the file fails with
  # "Operation not permitted". A copy carries no capability and runs anywhere alike.
  cp "$(command -v kwin_wayland)" "$E2E_DIR/kwin_wayland"
  local xwayland=()
  [ "$MODE" = xwayland ] && xwayland=(--xwayland)
  session_bus_start
  export XDG_RUNTIME_DIR=$RUNTIME WAYLAND_DISPLAY=wayland-quobex2
  # (Screenshots want OpenGL compositing: llvmpipe's, on a machine without a GPU.)
  HOME=$RUNTIME KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    QT_LOGGING_RULES=kwin_scripting=true \
    "$E2E_DIR/kwin_wayland" --virtual --width "$WIDTH" --height "$HEIGHT" --no-lockscreen \
    --socket "$WAYLAND_DISPLAY" "${xwayland[@]}" "sh -c '$(environment_script)'" \
    >"$E2E_DIR/compositor.log" 2>&1 &
  E2E_PIDS+=($!)
  compositor_wait $! KWin
  POINTER=("$POINTER_TOOL" "$WIDTH" "$HEIGHT")
}

# The game's window as KWin has it: "x y width height shell yes" (KWin floats every window).
# A script run in KWin prints it into KWin's log, marked with a number of this call's own.
window_state() {
  if [ "$MODE" = xwayland ]; then
    x_window_state
    return
  fi
  local mark id
  mark="quobex2-window-$(date +%s%N)"
  cat >"$RUNTIME/state.js" <<SCRIPT
var windows = workspace.clientList(), found = false;
for (var i = 0; i < windows.length && !found; i++) {
  var w = windows[i], g = w.frameGeometry;
  found = w.resourceClass == "quobex2";
  if (found)
    print("$mark", g.x, g.y, g.width, g.height, w.windowId === undefined ? "xdg_shell" : "xwayland");
}
if (!found) print("$mark", "none");
SCRIPT
  gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.unloadScript \
    quobex2-state >/dev/null
  id=$(gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript \
    "$RUNTIME/state.js" quobex2-state | tr -dc 0-9)
  [ -n "$id" ] || return 0
  gdbus call --session -d org.kde.KWin -o "/$id" -m org.kde.kwin.Script.run >/dev/null
  # (KWin reads the script after it has answered: the line may come a little later.)
  local i state=""
  for i in $(seq 40); do
    state=$(awk -v mark="$mark" '$2 == mark { print $3, $4, $5, $6, $7, "yes"; exit }' \
      "$E2E_DIR/compositor.log")
    [ -n "$state" ] && break
    sleep 0.05
  done
  [[ "$state" == none* ]] || echo "$state"
}

# A screenshot of the window, brought down to frame pixels.
shot() {
  if [ "$MODE" = xwayland ]; then
    x_shot "$1"
    return
  fi
  local x y w h rest
  read -r x y w h rest <<<"$(window_state)"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/kwin_shot.py" "$x" "$y" "$w" "$h" "$E2E_DIR/raw.bgra" ||
    fail "KWin's screenshot failed"
  convert -size "${w}x$h" -depth 8 "bgra:$E2E_DIR/raw.bgra" -sample 320x240 "$1"
}
