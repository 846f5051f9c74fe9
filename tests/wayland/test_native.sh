#!/usr/bin/env bash
# The game's own Wayland window (no SDL video, no OpenGL) on sway's headless backend, on
# weston's headless backend and on weston's X11 backend nested in an Xvfb: it opens at the
# size the output's physical pixels call for, maps no OpenGL library, and every frame pixel
# is a solid square of physical pixels at the output's scale. Where the compositor has
# input devices: a keyboard added while the game runs (with a layout of its own, so the
# seat's keymap changes under the game) types into it and is removed again, the game
# still running and taking keys; on sway such a keyboard with a dead acute types é into a
# record's name; a drag of +50,+40 in five steps moves the window; the
# first click after it selects a menu entry; the close button ends the game with status 0.
# Usage: test_native.sh quobex2 virtual_pointer sway|weston|weston-x11 OUTPUT_SCALE
source "$(dirname "$0")/../e2e/lib.sh"
POINTER_TOOL=$(readlink -f "${2:?usage: test_native.sh quobex2 virtual_pointer sway|weston|weston-x11 SCALE}")
COMPOSITOR=${3:?}
OUTPUT_SCALE=${4:?}
HERE=$(dirname "$0")
MODE=native
# The output in physical pixels: the game takes twice the frame (45 % of 1080 lines).
WIDTH=1920 HEIGHT=1080
N=2
RUNTIME=$E2E_DIR/runtime
mkdir -m 700 "$RUNTIME"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
game_user=()
game_env=()

case "$COMPOSITOR" in
  sway) source "$HERE/sway_native.sh" ;;
  weston | weston-x11) source "$HERE/weston.sh" ;;
  *) fail "unknown compositor $COMPOSITOR" ;;
esac
compositor_start

mkdir -p "$E2E_DIR/run"
[ ${#game_user[@]} -gt 0 ] && chown nobody:nogroup "$E2E_DIR/run"
(cd "$E2E_DIR/run" && exec env -u DISPLAY "${game_env[@]}" "$E2E_GAME") >"$E2E_DIR/game.log" 2>&1 &
GAME_PID=$!
for i in $(seq 50); do [ -n "$(window_state)" ] && break; sleep 0.2; done
[ -n "$(window_state)" ] || { cat "$E2E_DIR/game.log" >&2; fail "the game window did not appear"; }
sleep 1.5
read -r WX WY WW WH <<<"$(window_state)"
[ "$WW x $WH" = "$((320 * N)) x $((240 * N))" ] ||
  fail "the window is $WW x $WH physical pixels, not $((320 * N)) x $((240 * N))"
if grep -qiE 'lib(GL|EGL|GLX|gallium|glapi)[.-]|/dri/|swrast|llvmpipe' "/proc/$GAME_PID/maps"; then
  fail "an OpenGL library is mapped: $(grep -oiE '[^ ]*(GL|dri)[^ ]*\.so[^ ]*' "/proc/$GAME_PID/maps" | sort -u | tr '\n' ' ')"
fi
pass "$COMPOSITOR at scale $OUTPUT_SCALE: the window opens at $WW x $WH physical pixels, no OpenGL mapped"

window_shot "$E2E_DIR/window.png"
result=$(python3 "$HERE/solid_squares.py" "$E2E_DIR/window.png" "$N") ||
  fail "frame pixels are not solid $N x $N squares at scale $OUTPUT_SCALE: $result (size, pixels off)"
pass "$COMPOSITOR at scale $OUTPUT_SCALE: every frame pixel is a solid $N x $N square"

# The rest needs a pointer and a keyboard, and a desktop one pixel per point.
if [ "$COMPOSITOR" = weston ] || [ "$OUTPUT_SCALE" != 1 ]; then
  kill "$GAME_PID"
  exit 0
fi

# The window's picture brought down to frame pixels.
frame_shot() {
  window_shot "$E2E_DIR/raw.png"
  convert "$E2E_DIR/raw.png" -sample 320x240 "$1"
}
# Window point (frame pixels) to desktop point.
to_desktop() { echo $((WX + $1 * N)) $((WY + $2 * N)); }
# Takes shots into $1 until one shows text $4 lit at frame point ($2, $3), for a few seconds.
shot_showing() {
  for i in $(seq 10); do
    frame_shot "$1"
    e2e_lit_text "$@" && return 0
    sleep 0.3
  done
  return 1
}

read -r px py <<<"$(to_desktop 150 120)"
pointer move "$px" "$py"
sleep 0.5
shot_showing "$E2E_DIR/menu.png" 70 150 "New Game" || fail "the menu is not shown"
if [ "$COMPOSITOR" = sway ]; then
  # A German keyboard joins the seat: its keymap replaces the seat's under the game.
  pointer add-keyboard de
  sleep 0.3
  pointer key 108  # Down
  shot_showing "$E2E_DIR/key1.png" 70 120 "Level" || fail "a key of the added keyboard did not reach the game"
  pointer remove-keyboard
  sleep 0.3
  pointer key 108
  shot_showing "$E2E_DIR/key2.png" 70 90 "High Scores" ||
    fail "a key of the first keyboard did not reach the game after the second went"
  pointer key 103  # Up
  pointer key 103
  pass "sway: a keyboard added and removed while the game runs types into it, and the first keyboard still does"
else
  pointer key Down
  shot_showing "$E2E_DIR/key1.png" 70 120 "Level" || fail "a key did not reach the game"
  pointer key Up
  pass "$COMPOSITOR: keys reach the game (weston offers no virtual keyboards to add)"
fi
shot_showing "$E2E_DIR/menu2.png" 70 150 "New Game" || fail "Up did not return to \"New Game\""

# The drag: press, then five steps of +10,+8.
pointer press
sleep 0.1
for step in 1 2 3 4 5; do
  pointer move $((px + 10 * step)) $((py + 8 * step))
  sleep 0.05
done
pointer release
sleep 0.5
read -r x y rest <<<"$(window_state)"
dx=$((x - WX)) dy=$((y - WY))
check_drag "$dx" "$dy"
WX=$x WY=$y

# The first click after the drag: "High Scores" opens its table.
read -r px py <<<"$(to_desktop 100 140)"
pointer move "$px" "$py"
sleep 0.2
pointer press
pointer release
shot_showing "$E2E_DIR/table.png" 40 180 "Level 5  - High Scores" ||
  fail "the click after the drag did not open the table"
pass "$COMPOSITOR: the first click after the drag selects \"High Scores\""

pointer press
pointer release
sleep 0.4

if [ "$COMPOSITOR" = sway ]; then
  # A record's name typed on a German keyboard, whose key right of ß is a dead acute: the
  # dead key then e make é, which the table on disk holds (in code page 1250).
  pointer add-keyboard de
  sleep 0.3
  pointer key 28  # Return: the menu came back on "New Game"
  sleep 0.3
  # Down lets the piece fall at once; the stack reaches the top after some ten pieces. (The
  # look for "Game" fails at its first letter while the game goes on, which is quick.)
  over=""
  for i in $(seq 60); do
    pointer key 108
    sleep 0.1
    ((i >= 8 && i % 2 == 0)) || continue
    frame_shot "$E2E_DIR/drop.png"
    e2e_lit_text "$E2E_DIR/drop.png" 110 108 "Game" && over=yes && break
  done
  [ -n "$over" ] || fail "no \"Game Over\" after dropping pieces"
  pointer key 28
  sleep 0.3
  for key in 19 18 49 13 18 28; do pointer key $key; done  # r e n dead_acute e Return
  e2e_scores_setup
  for i in $(seq 50); do
    python3 "$reader" "$run/hiscores" >"$E2E_DIR/scores.txt" 2>&1
    grep -q '^5 1 [0-9]* rené$' "$E2E_DIR/scores.txt" && break
    sleep 0.1
  done
  grep -q '^5 1 [0-9]* rené$' "$E2E_DIR/scores.txt" ||
    fail "the name typed with a dead key was not saved as rené: $(cat "$E2E_DIR/scores.txt")"
  pass "sway: a dead acute then e type é into a record's name"
  pointer remove-keyboard
  pointer press
  pointer release
  sleep 0.4
fi
read -r px py <<<"$(to_desktop 312 6)"
pointer move "$px" "$py"
sleep 0.1
pointer press
pointer release
e2e_wait_exit 3
