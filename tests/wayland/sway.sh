# shellcheck shell=bash
# sway on its headless backend, for test_wayland.sh (sourced): the pointer and keyboard are
# virtual devices of the wlroots protocols (virtual_pointer).

# sway refuses to run as root: under root it runs as nobody, in a runtime directory of
# nobody's own (mode 0700, as Wayland wants); root's clients reach it all the same.
compositor_start() {
  local as_user=()
  chmod 711 "$E2E_DIR"
  if [ "$(id -u)" = 0 ]; then
    chown nobody:nogroup "$RUNTIME"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  local xwayland=disable
  [ "$MODE" = xwayland ] && xwayland=enable
  cat >"$RUNTIME/config" <<CONFIG
output HEADLESS-1 resolution ${WIDTH}x${HEIGHT} position 0 0
xwayland $xwayland
focus_follows_mouse no
CONFIG
  chmod 644 "$RUNTIME/config"
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$RUNTIME" HOME="$RUNTIME" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as_user[@]}" sway -c "$RUNTIME/config" >"$E2E_DIR/compositor.log" 2>&1 &
  E2E_PIDS+=($!)
  export XDG_RUNTIME_DIR=$RUNTIME
  local sway_pid=$! started="" i
  for i in $(seq 100); do
    # (An ended sway stays a zombie until this shell waits for it: ask ps, not kill -0.)
    [[ "$(ps -o stat= -p "$sway_pid")" == [^Z]* ]] || break
    export WAYLAND_DISPLAY=$(cd "$RUNTIME" && ls wayland-? 2>/dev/null | head -n 1)
    export SWAYSOCK=$(ls "$RUNTIME"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    if [ -n "$WAYLAND_DISPLAY" ] && [ -n "$SWAYSOCK" ] && timeout 5 swaymsg -t get_version >/dev/null 2>&1; then
      started=yes
      break
    fi
    sleep 0.1
  done
  [ -n "$started" ] || { tail -n 20 "$E2E_DIR/compositor.log" >&2; fail "sway did not start"; }
  POINTER=("$POINTER_TOOL" "$WIDTH" "$HEIGHT")
  [ "$MODE" = xwayland ] || return 0
  # The X display sway started, as its own children see it.
  swaymsg exec "printenv DISPLAY >$RUNTIME/display.tmp && mv $RUNTIME/display.tmp $RUNTIME/display" >/dev/null
  for i in $(seq 100); do [ -s "$RUNTIME/display" ] && break; sleep 0.1; done
  [ -s "$RUNTIME/display" ] || fail "sway's Xwayland did not start"
  # Xwayland lets in only the user it runs as (there is no cookie to hand out), so under
  # root the game runs as that user too.
  game_env=(DISPLAY="$(cat "$RUNTIME/display")" HOME="$RUNTIME")
  game_user=("${as_user[@]}")
}

# The game's window in sway's tree: "x y width height shell floating" (floating: yes or no).
window_state() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    props = n.get("window_properties") or {}
    if n.get("app_id") == "quobex2" or props.get("class") == "quobex2":
        r = n["rect"]
        floating = "yes" if n.get("type") == "floating_con" else "no"
        print(r["x"], r["y"], r["width"], r["height"], n.get("shell"), floating)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
}

# A screenshot of the window, brought down to frame pixels (the scale is an integer).
shot() {
  local x y w h rest
  read -r x y w h rest <<<"$(window_state)"
  grim -g "$x,$y ${w}x$h" "$E2E_DIR/raw.png" || fail "grim failed"
  convert "$E2E_DIR/raw.png" -sample 320x240 "$1"
}
