#!/usr/bin/env bash
# The game on a real Wayland compositor: sway on its headless backend, with a virtual
# pointer and keyboard (virtual_pointer). "native": SDL's Wayland driver; "xwayland": the
# game as a desktop would start it, with both WAYLAND_DISPLAY and DISPLAY (sway's Xwayland)
# set, which must take the X11 path. Opens at 320x240 times the scale, floating; a drag of
# +50,+40 moves it by the compositor's move (which starts once the pointer has gone a few
# pixels, so the window trails the pointer by those pixels), with frames coming throughout;
# the first click after the drag selects a menu entry; a tap with a pixel of wobble is a
# click; the close button ends the game with status 0.
# Usage: test_wayland.sh path/to/quobex2 path/to/virtual_pointer native|xwayland
source "$(dirname "$0")/../e2e/lib.sh"
POINTER_TOOL=$(readlink -f "${2:?usage: test_wayland.sh quobex2 virtual_pointer native|xwayland}")
MODE=${3:?}
SCALE=2
WIDTH=1024 HEIGHT=768

# sway refuses to run as root: under root it runs as nobody, in a runtime directory of
# nobody's own (mode 0700, as Wayland wants); root's clients reach it all the same.
chmod 711 "$E2E_DIR"
RUNTIME=$E2E_DIR/runtime
mkdir -m 700 "$RUNTIME"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown nobody:nogroup "$RUNTIME"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
xwayland=disable
[ "$MODE" = xwayland ] && xwayland=enable
cat >"$RUNTIME/config" <<CONFIG
output HEADLESS-1 resolution ${WIDTH}x${HEIGHT} position 0 0
xwayland $xwayland
focus_follows_mouse no
CONFIG
chmod 644 "$RUNTIME/config"
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$RUNTIME" HOME="$RUNTIME" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as_user[@]}" sway -c "$RUNTIME/config" >"$E2E_DIR/sway.log" 2>&1 &
E2E_PIDS+=($!)
export XDG_RUNTIME_DIR=$RUNTIME
unset DISPLAY
SWAY_PID=$!
started=""
for i in $(seq 100); do
  # (An ended sway stays a zombie until this shell waits for it: ask ps, not kill -0.)
  [[ "$(ps -o stat= -p "$SWAY_PID")" == [^Z]* ]] || break
  export WAYLAND_DISPLAY=$(cd "$RUNTIME" && ls wayland-? 2>/dev/null | head -n 1)
  export SWAYSOCK=$(ls "$RUNTIME"/sway-ipc.*.sock 2>/dev/null | head -n 1)
  if [ -n "$WAYLAND_DISPLAY" ] && [ -n "$SWAYSOCK" ] && timeout 5 swaymsg -t get_version >/dev/null 2>&1; then
    started=yes
    break
  fi
  sleep 0.1
done
[ -n "$started" ] || { tail -n 20 "$E2E_DIR/sway.log" >&2; fail "sway did not start"; }

# The pointer and keyboard: commands go in through a pipe kept open on descriptor 7.
mkfifo "$E2E_DIR/pointer"
"$POINTER_TOOL" "$WIDTH" "$HEIGHT" <"$E2E_DIR/pointer" >"$E2E_DIR/pointer.log" 2>&1 &
E2E_PIDS+=($!)
exec 7>"$E2E_DIR/pointer"
for i in $(seq 50); do grep -q ready "$E2E_DIR/pointer.log" && break; sleep 0.1; done
grep -q ready "$E2E_DIR/pointer.log" || { cat "$E2E_DIR/pointer.log" >&2; fail "no virtual pointer"; }
pointer() { echo "$*" >&7; }

game_env=(SDL_VIDEODRIVER=wayland)
if [ "$MODE" = xwayland ]; then
  # The X display sway started, as its own children see it.
  swaymsg exec "printenv DISPLAY >$RUNTIME/display.tmp && mv $RUNTIME/display.tmp $RUNTIME/display" >/dev/null
  for i in $(seq 100); do [ -s "$RUNTIME/display" ] && break; sleep 0.1; done
  [ -s "$RUNTIME/display" ] || fail "sway's Xwayland did not start"
  # Xwayland lets in only the user it runs as (there is no cookie to hand out), so under
  # root the game runs as that user too.
  game_env=(DISPLAY="$(cat "$RUNTIME/display")" HOME="$RUNTIME" "${as_user[@]}")
  # That user may not reach the build tree (a clone under root's home): it runs a copy.
  if [ "$(id -u)" = 0 ]; then
    cp "$E2E_GAME" "$E2E_DIR/quobex2" && chmod 755 "$E2E_DIR/quobex2"
    E2E_GAME=$E2E_DIR/quobex2
  fi
fi

# The game's window in sway's tree: "x y width height shell floating".
window_state() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    props = n.get("window_properties") or {}
    if n.get("app_id") == "quobex2" or props.get("class") == "quobex2":
        r = n["rect"]
        print(r["x"], r["y"], r["width"], r["height"], n.get("shell"), n.get("type"))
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

# Window point (frame pixels) to desktop point.
to_desktop() { echo $((WX + $1 * SCALE)) $((WY + $2 * SCALE)); }

mkdir -p "$E2E_DIR/run"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$E2E_DIR/run"
(cd "$E2E_DIR/run" && exec env "${game_env[@]}" "$E2E_GAME" --scale "$SCALE") >"$E2E_DIR/game.log" 2>&1 &
GAME_PID=$!
for i in $(seq 100); do [ -n "$(window_state)" ] && break; sleep 0.1; done
state=$(window_state)
[ -n "$state" ] || { cat "$E2E_DIR/game.log" >&2; fail "the game window did not appear"; }
sleep 1.5
read -r WX WY WW WH SHELL TYPE <<<"$(window_state)"
want_shell=xdg_shell
[ "$MODE" = xwayland ] && want_shell=xwayland
[ "$SHELL" = "$want_shell" ] || fail "the window came through $SHELL, expected $want_shell"
[ "$WW x $WH" = "$((320 * SCALE)) x $((240 * SCALE))" ] || fail "the window is $WW x $WH"
[ "$TYPE" = floating_con ] || fail "the window is not floating: $TYPE"
pass "$MODE: the window opens through $SHELL, floating, at $WW x $WH"

# The pointer over the window gives it the focus: in colour, the menu on "New Game".
read -r px py <<<"$(to_desktop 150 120)"
pointer move "$px" "$py"
sleep 0.5
shot "$E2E_DIR/menu.png"
[ "$(e2e_coloured_pixels "$E2E_DIR/menu.png")" -gt 10000 ] || fail "the window is grey"
e2e_lit_text "$E2E_DIR/menu.png" 70 150 "New Game" || fail "the menu is not shown"

# The drag: press, a pixel at a time until the drag starts, then on to +50,+40.
pointer press
sleep 0.1
for step in 1 2 3 4; do
  pointer move $((px + step)) $((py + step))
  sleep 0.03
done
for step in 1 2 3 4 5; do
  pointer move $((px + 10 * step)) $((py + 8 * step))
  sleep 0.05
done
# Frames keep coming while the button is held: the press started a ripple on the stone,
# which changes the picture from frame to frame; every shot of four, a tenth of a second
# apart, differs from the one before (a window thread held up for most of that time, as a
# move loop of the game's own was on Wayland, leaves pairs the same).
previous=""
for n in 1 2 3 4; do
  shot "$E2E_DIR/held$n.png"
  sum=$(convert "$E2E_DIR/held$n.png" rgb:- | md5sum)
  [ "$sum" != "$previous" ] || fail "the picture stood still during the drag (shot $n)"
  previous=$sum
  sleep 0.1
done
pointer release
sleep 0.4
read -r x y rest <<<"$(window_state)"
dx=$((x - WX)) dy=$((y - WY))
# The compositor's move starts from where the pointer is when it is asked: a few pixels on.
((dx <= 50 && dx >= 50 - 2 * SCALE && dy <= 40 && dy >= 40 - 2 * SCALE)) ||
  fail "the drag of +50,+40 moved the window by $dx,$dy"
pass "$MODE: a drag of +50,+40 moves the window by $dx,$dy, and frames keep coming during it"
WX=$x WY=$y

# The first click after the drag, with a pixel of wobble: "High Scores" opens its table.
read -r px py <<<"$(to_desktop 100 140)"
pointer move "$px" "$py"
sleep 0.2
pointer press
pointer move $((px + 1)) "$py"
pointer release
sleep 0.5
shot "$E2E_DIR/table.png"
e2e_lit_text "$E2E_DIR/table.png" 40 180 "Level 5  - High Scores" || fail "the click after the drag did not open the table"
read -r x y rest <<<"$(window_state)"
[ "$x $y" = "$WX $WY" ] || fail "the click moved the window from $WX,$WY to $x,$y"
pass "$MODE: the first click after the drag selects \"High Scores\" and leaves the window still"

# Back to the menu (a click anywhere on the table), then the close button.
pointer press
pointer release
sleep 0.4
read -r px py <<<"$(to_desktop 312 6)"
pointer move "$px" "$py"
sleep 0.1
pointer press
pointer release
e2e_wait_exit 3
[ "$EXIT_STATUS" = 0 ] || fail "close button: status $EXIT_STATUS"
pass "$MODE: the close button ends the game with status 0"
