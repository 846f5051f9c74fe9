# shellcheck shell=bash
# sway for test_native.sh (sourced): sway.sh's headless sway, its output at OUTPUT_SCALE,
# with the tests' virtual pointer and keyboards; places and shots in physical pixels.
source "$HERE/sway.sh"
# sway.sh's reading of the tree, in surface units: "x y width height shell floating".
eval "tree_state() $(declare -f window_state | tail -n +2)"
eval "sway_start() $(declare -f compositor_start | tail -n +2)"

compositor_start() {
  sway_start
  swaymsg output HEADLESS-1 scale "$OUTPUT_SCALE" >/dev/null || fail "sway refused scale $OUTPUT_SCALE"
  mkfifo "$E2E_DIR/pointer"
  "$POINTER_TOOL" "$WIDTH" "$HEIGHT" <"$E2E_DIR/pointer" >"$E2E_DIR/pointer.log" 2>&1 &
  E2E_PIDS+=($!)
  exec 7>"$E2E_DIR/pointer"
  for i in $(seq 100); do grep -q ready "$E2E_DIR/pointer.log" && break; sleep 0.1; done
  grep -q ready "$E2E_DIR/pointer.log" || { cat "$E2E_DIR/pointer.log" >&2; fail "no virtual pointer"; }
  pointer move 0 0
}

pointer() { echo "$*" >&7; }

# The game's window: "x y width height" in physical pixels, empty when it is not shown.
window_state() {
  tree_state | awk -v s="$OUTPUT_SCALE" '{ print int($1 * s + 0.5), int($2 * s + 0.5), int($3 * s + 0.5), int($4 * s + 0.5) }'
}

# The window's picture in physical pixels.
window_shot() {
  local x y w h rest
  read -r x y w h rest <<<"$(tree_state)"
  grim -s "$OUTPUT_SCALE" -g "$x,$y ${w}x$h" "$1" || fail "grim failed"
}

# sway starts its move from where the pointer is when the game asks for it, which is once
# the pointer has left the press by a few pixels: the first step of the drag is not in it.
check_drag() {
  (($1 == 40 && $2 == 32)) || fail "the drag of +50,+40 in five steps moved the window by $1,$2"
  pass "sway: a drag of +50,+40 in five steps moves the window by $1,$2 (the move starts at the first step)"
}
