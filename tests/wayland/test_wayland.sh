#!/usr/bin/env bash
# The game on a real Wayland compositor started headless: sway, KWin or mutter, each with
# a pointer of the tests' own (sway.sh, kwin.sh, mutter.sh say how). "native": SDL's
# Wayland driver; "xwayland": the game as a desktop would start it, with both
# WAYLAND_DISPLAY and DISPLAY (the compositor's Xwayland) set, which must take the X11
# path. Opens at 320x240 times the scale, floating; a drag of +50,+40 moves it by the
# compositor's move (which starts once the pointer has gone a few pixels, so the window
# trails the pointer by those pixels), with frames coming throughout; the first click after
# the drag selects a menu entry; a tap with a pixel of wobble is a click; the close button
# ends the game with status 0.
# Usage: test_wayland.sh path/to/quobex2 path/to/virtual_pointer sway|kwin|mutter native|xwayland
source "$(dirname "$0")/../e2e/lib.sh"
POINTER_TOOL=$(readlink -f "${2:?usage: test_wayland.sh quobex2 virtual_pointer sway|kwin|mutter native|xwayland}")
COMPOSITOR=${3:?}
MODE=${4:?}
SCALE=2
WIDTH=1024 HEIGHT=768
RUNTIME=$E2E_DIR/runtime
mkdir -m 700 "$RUNTIME"
unset DISPLAY WAYLAND_DISPLAY
# Who runs the game (when not this user) and with which environment; set by compositor_start.
game_user=()
game_env=(SDL_VIDEODRIVER=wayland)
X_ENV=()

# A session bus of the test's own, for the compositors that serve D-Bus interfaces.
session_bus_start() {
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$E2E_DIR/bus" \
    >"$E2E_DIR/bus.log" 2>&1 &
  E2E_PIDS+=($!)
  local i
  for i in $(seq 100); do [ -s "$E2E_DIR/bus" ] && break; sleep 0.05; done
  [ -s "$E2E_DIR/bus" ] || { cat "$E2E_DIR/bus.log" >&2; fail "no session bus"; }
  export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_DIR/bus")
}

# A command for the compositor to start once it is ready: it writes the X display and its
# cookie file as the compositor's own children see them, and its process id, and stays
# (mutter ends when its command does), to be ended with the test.
environment_script() {
  echo "printf \"%s\\n\" \$\$ \"\$DISPLAY\" \"\$XAUTHORITY\" >$RUNTIME/env.tmp && mv $RUNTIME/env.tmp $RUNTIME/env && exec sleep 100000"
}

# Waits for the command of environment_script from compositor $1 (its process id), named
# $2; in the X11 case, points the game and the X tools at its Xwayland.
compositor_wait() {
  local i
  for i in $(seq 200); do
    [ -s "$RUNTIME/env" ] && break
    # (An ended compositor stays a zombie until this shell waits for it: ask ps, not kill -0.)
    [[ "$(ps -o stat= -p "$1")" == [^Z]* ]] || break
    sleep 0.1
  done
  [ -s "$RUNTIME/env" ] || { tail -n 20 "$E2E_DIR/compositor.log" >&2; fail "$2 did not start"; }
  local display auth command
  { read -r command; read -r display; read -r auth; } <"$RUNTIME/env"
  E2E_PIDS+=("$command")
  [ "$MODE" = xwayland ] || return 0
  [ -n "$display" ] || fail "$2 started no Xwayland"
  X_ENV=(DISPLAY="$display" XAUTHORITY="$auth")
  game_env=("${X_ENV[@]}")
}

# The game's window as its Xwayland sees it: "x y width height xwayland yes" (a stacking
# window manager floats every window).
x_window_state() {
  local id
  for id in $(env "${X_ENV[@]}" xdotool search --classname '^quobex2$' 2>/dev/null); do
    env "${X_ENV[@]}" xwininfo -id "$id" 2>/dev/null | awk '
      /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
      /Width:/ {w = $2} /Height:/ {h = $2} /IsViewable/ {v = 1}
      END { if (v) print x, y, w, h, "xwayland", "yes" }'
  done | head -n 1
}

# A screenshot of the window through its Xwayland, brought down to frame pixels.
x_shot() {
  local id
  id=$(env "${X_ENV[@]}" xdotool search --classname '^quobex2$' 2>/dev/null | head -n 1)
  env "${X_ENV[@]}" import -window "$id" "$E2E_DIR/raw.png" 2>/dev/null || fail "screenshot failed"
  convert "$E2E_DIR/raw.png" -sample 320x240 "$1"
}

source "$(dirname "$0")/$COMPOSITOR.sh"
compositor_start

# The pointer: commands go in through a pipe kept open on descriptor 7.
mkfifo "$E2E_DIR/pointer"
"${POINTER[@]}" <"$E2E_DIR/pointer" >"$E2E_DIR/pointer.log" 2>&1 &
E2E_PIDS+=($!)
exec 7>"$E2E_DIR/pointer"
for i in $(seq 100); do grep -q ready "$E2E_DIR/pointer.log" && break; sleep 0.1; done
grep -q ready "$E2E_DIR/pointer.log" || { cat "$E2E_DIR/pointer.log" >&2; fail "no virtual pointer"; }
pointer() { echo "$*" >&7; }
# Out of the way of the window to come (KWin starts its pointer in the middle of the desktop,
# where the window opens, and the game would take that for a move onto a menu entry).
pointer move 0 0

# A user of its own may not reach the build tree (a clone under root's home): it runs a copy.
if [ ${#game_user[@]} -gt 0 ]; then
  cp "$E2E_GAME" "$E2E_DIR/quobex2" && chmod 755 "$E2E_DIR/quobex2"
  E2E_GAME=$E2E_DIR/quobex2
fi

# Takes screenshots into $1 until one shows text $4 lit at frame point ($2, $3), for up to
# five seconds: a compositor drawing with llvmpipe on a busy machine can take a second or
# more to show what the game drew (a lost click never shows it).
shot_showing() {
  local i
  for i in $(seq 10); do
    shot "$1"
    e2e_lit_text "$@" && return 0
    sleep 0.5
  done
  return 1
}

# Window point (frame pixels) to desktop point.
to_desktop() { echo $((WX + $1 * SCALE)) $((WY + $2 * SCALE)); }

mkdir -p "$E2E_DIR/run"
[ ${#game_user[@]} -gt 0 ] && chown nobody:nogroup "$E2E_DIR/run"
(cd "$E2E_DIR/run" && exec env "${game_env[@]}" "${game_user[@]}" "$E2E_GAME" --scale "$SCALE") >"$E2E_DIR/game.log" 2>&1 &
GAME_PID=$!
for i in $(seq 100); do [ -n "$(window_state)" ] && break; sleep 0.1; done
state=$(window_state)
[ -n "$state" ] || { cat "$E2E_DIR/game.log" >&2; fail "the game window did not appear"; }
sleep 1.5
read -r WX WY WW WH SHELL FLOATING <<<"$(window_state)"
want_shell=xdg_shell
[ "$MODE" = xwayland ] && want_shell=xwayland
[ "$SHELL" = "$want_shell" ] || fail "the window came through $SHELL, expected $want_shell"
[ "$WW x $WH" = "$((320 * SCALE)) x $((240 * SCALE))" ] || fail "the window is $WW x $WH"
[ "$FLOATING" = yes ] || fail "the window is not floating"
pass "$COMPOSITOR $MODE: the window opens through $SHELL, floating, at $WW x $WH"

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
pass "$COMPOSITOR $MODE: a drag of +50,+40 moves the window by $dx,$dy, and frames keep coming during it"
WX=$x WY=$y

# The first click after the drag, with a pixel of wobble: "High Scores" opens its table.
read -r px py <<<"$(to_desktop 100 140)"
pointer move "$px" "$py"
sleep 0.2
pointer press
pointer move $((px + 1)) "$py"
pointer release
shot_showing "$E2E_DIR/table.png" 40 180 "Level 5  - High Scores" ||
  fail "the click after the drag did not open the table"
read -r x y rest <<<"$(window_state)"
[ "$x $y" = "$WX $WY" ] || fail "the click moved the window from $WX,$WY to $x,$y"
pass "$COMPOSITOR $MODE: the first click after the drag selects \"High Scores\" and leaves the window still"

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
pass "$COMPOSITOR $MODE: the close button ends the game with status 0"
