#!/usr/bin/env bash
# The magnified window: at "--scale 2" on a 1024x768 screen and by the automatic choice on
# a 3840x2160 one (4: 1280x960), the window is centred, every block of it is one colour,
# the picture reduced by the scale is the 1:1 menu, and every click target, the drag, the
# window buttons and the keys work at their magnified places. The automatic choice on
# 1920x1080 is 2 (640x480); "--scale 8" on 1024x768 is lowered to 3 (960x720) with one
# line on stderr. Bad "--scale" values stop the program before it opens a window.
source "$(dirname "$0")/lib.sh"

# A browser stand-in: the link's address is written to a file instead of opened.
mkdir -p "$E2E_DIR/bin"
cat >"$E2E_DIR/bin/xdg-open" <<EOS
#!/bin/sh
printf '%s\n' "\$1" >>"$E2E_DIR/opened"
EOS
chmod +x "$E2E_DIR/bin/xdg-open"
export PATH="$E2E_DIR/bin:$PATH"

SCALE=1

# Moves the pointer to frame point (x, y): the middle of its block in the window.
scaled_move() {
  local wx wy
  read -r wx wy <<<"$(e2e_window_position)"
  xdotool mousemove $((wx + $1 * SCALE + SCALE / 2)) $((wy + $2 * SCALE + SCALE / 2))
  sleep 0.15
}

scaled_click() {
  scaled_move "$1" "$2"
  xdotool click 1
  sleep 0.3
}

# Screenshot $E2E_DIR/$1.png of the window, and $E2E_DIR/$1-1x.png: the same reduced by
# SCALE, point sampled.
scaled_shot() {
  e2e_screenshot "$E2E_DIR/$1.png"
  convert "$E2E_DIR/$1.png" -sample "$((100 / SCALE))%" "$E2E_DIR/$1-1x.png"
}

# True when the reduced screenshot $1 shows text $4 lit at frame point ($2, $3).
lit_1x() { e2e_lit_text "$E2E_DIR/$1-1x.png" "$2" "$3" "$4"; }

# Number of pixels of screenshot $1 that differ from the top-left pixel of their block.
mixed_blocks() {
  local width
  width=$(identify -format '%w' "$1")
  convert "$1" -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v w="$width" -v n="$SCALE" '
      { i = NR - 1; x = i % w; y = int(i / w); key = int(x / n) "," int(y / n)
        p = $1 " " $2 " " $3
        if (x % n == 0 && y % n == 0) first[key] = p
        else if (!(key in first) || first[key] != p) bad++ }
      END { print bad + 0 }'
}

# Mean brightness of the link's cells (x 182..301, lines 216..227) in reduced shot $1.
link_brightness() { e2e_region_mean "$1" 120 12 182 216; }

# Starts the game with the arguments after $3 and checks that it chose scale $1 (sets
# SCALE and label) with the window's top-left corner at ($2, $3).
start_at_scale() {
  SCALE=$1
  local ex=$2 ey=$3
  shift 3
  label="scale $SCALE on $(xdpyinfo | awk '/dimensions:/ {print $2}')"
  e2e_start_game "$E2E_DIR/run" "$@"
  read -r x y <<<"$(e2e_window_position)"
  geometry=$(xwininfo -id "$GAME_WINDOW" |
    awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$geometry" = "$((320 * SCALE))x$((240 * SCALE))" ] || fail "$label: window is $geometry"
  [ "$x $y" = "$ex $ey" ] || fail "$label: window at $x $y, expected $ex $ey"
  pass "$label: ${geometry} window centred at $x,$y"
}

# Ends the game from its main menu (Up selects "Quit").
quit_from_menu() {
  e2e_keys Up Return
  e2e_wait_exit 3
  [ "$EXIT_STATUS" = 0 ] || fail "$label: Up Return: status $EXIT_STATUS"
}

# Everything a player does with the magnified window; $1 the scale the game must choose,
# $2 and $3 where its top-left corner must be, the rest the game's arguments.
magnified_session() {
  start_at_scale "$@"
  shift 3

  scaled_move 250 150
  scaled_shot menu
  [ "$(mixed_blocks "$E2E_DIR/menu.png")" = 0 ] ||
    fail "$label: a ${SCALE}x${SCALE} block has two colours"
  lit_1x menu 70 150 "New Game" || fail "$label: \"New Game\" not lit at its place"
  lit_1x menu 70 90 "High Scores" && fail "$label: \"High Scores\" lit"
  lit_1x menu 70 180 "Quobex 2" || fail "$label: no title at its place"
  pass "$label: every block one colour; reduced, the menu's texts are at their places"

  # The link: lit (and the hand shown) while the pointer is over it; a click opens it.
  local unlit lit
  unlit=$(link_brightness "$E2E_DIR/menu-1x.png")
  scaled_move 240 221
  scaled_shot link
  lit=$(link_brightness "$E2E_DIR/link-1x.png")
  [ "$lit" -gt $((unlit + 10)) ] ||
    fail "$label: the link is not lit under the pointer ($unlit -> $lit)"
  rm -f "$E2E_DIR/opened"
  scaled_click 240 221
  sleep 0.3
  [ "$(cat "$E2E_DIR/opened" 2>/dev/null)" = "https://quobex2.org/" ] ||
    fail "$label: the link opened '$(cat "$E2E_DIR/opened" 2>/dev/null)'"
  pass "$label: the link lights under the pointer and opens on a click"

  # The level arrows: right twice, left once: 5 -> 6.
  scaled_click 178 108
  scaled_click 178 108
  scaled_click 165 108
  scaled_shot level
  lit_1x level 136 120 " 6" || fail "$label: the arrows did not set level 6"
  pass "$label: the level arrows answer clicks"

  scaled_click 100 138
  scaled_shot table
  lit_1x table 40 180 "Level 6  - High Scores" || fail "$label: \"High Scores\" click"
  scaled_click 250 150
  scaled_click 100 78
  sleep 0.3
  e2e_keys p
  sleep 0.3
  scaled_shot pause
  lit_1x pause 100 160 "Pause" || fail "$label: \"New Game\" click or P"
  scaled_click 150 128
  scaled_shot menu2
  lit_1x menu2 70 150 "New Game" || fail "$label: \"Main Menu\" click"
  pass "$label: \"High Scores\", a click to leave, \"New Game\", \"Main Menu\" when paused"

  # A drag by (+101, +47) screen pixels, not a multiple of the scale, moves the window by that.
  read -r x y <<<"$(e2e_window_position)"
  scaled_move 250 150
  xdotool mousedown 1 && sleep 0.2
  local step
  for step in 1 2 3 4 5; do
    xdotool mousemove_relative -- 20 9
    sleep 0.05
  done
  xdotool mousemove_relative -- 1 2
  sleep 0.2
  xdotool mouseup 1 && sleep 0.4
  read -r nx ny <<<"$(e2e_window_position)"
  [ "$nx $ny" = "$((x + 101)) $((y + 47))" ] ||
    fail "$label: after the drag the window is at $nx $ny, expected $((x + 101)) $((y + 47))"
  pass "$label: a drag moves the window exactly with the pointer"

  scaled_click 300 6
  sleep 0.5
  state=$(xprop -id "$GAME_WINDOW" _NET_WM_STATE WM_STATE 2>/dev/null)
  grep -q -E '_NET_WM_STATE_HIDDEN|Iconic' <<<"$state" || fail "$label: not minimised: $state"
  xdotool windowmap "$GAME_WINDOW" 2>/dev/null; wmctrl -i -a "$GAME_WINDOW" 2>/dev/null; sleep 0.5
  pass "$label: the minimise button"

  scaled_shot menu3
  lit_1x menu3 70 150 "New Game" || fail "$label: \"New Game\" not selected"
  quit_from_menu
  pass "$label: Up Return quits with status 0"

  e2e_start_game "$E2E_DIR/run" "$@"
  scaled_click 312 6
  e2e_wait_exit 2
  [ "$EXIT_STATUS" = 0 ] || fail "$label: close button: status $EXIT_STATUS"
  pass "$label: the close button ends the game with status 0"
}

e2e_start_display 1024x768

# Bad values: one line on stderr, status 2, no window, nothing written.
for value in 0 9 x ""; do
  mkdir -p "$E2E_DIR/bad"
  status=0
  (cd "$E2E_DIR/bad" && exec "$E2E_GAME" --scale "$value") \
    >"$E2E_DIR/out" 2>"$E2E_DIR/err" || status=$?
  [ "$status" = 2 ] || fail "--scale '$value': status $status"
  [ "$(wc -l <"$E2E_DIR/err")" = 1 ] || fail "--scale '$value': stderr: $(cat "$E2E_DIR/err")"
  [ ! -s "$E2E_DIR/out" ] || fail "--scale '$value': stdout: $(cat "$E2E_DIR/out")"
  [ -z "$(xdotool search --classname '^quobex2$' 2>/dev/null)" ] ||
    fail "--scale '$value': a window opened"
  [ -z "$(ls -A "$E2E_DIR/bad")" ] || fail "--scale '$value': files were written"
  pass "--scale '$value': $(cat "$E2E_DIR/err"), status 2"
done

magnified_session 2 192 144 --scale 2

# A factor whose window would be larger than the desktop is lowered to the largest that
# fits, and the game says so once.
start_at_scale 3 32 24 --scale 8
said=$(grep '^quobex2:' "$E2E_DIR/game.log")
[ "$said" = "quobex2: a window at --scale 8 does not fit the 1024x768 desktop; using 3" ] ||
  fail "--scale 8 on 1024x768: stderr: $(cat "$E2E_DIR/game.log")"
quit_from_menu
pass "--scale 8 on 1024x768 says once: $said"

# Without --scale: the largest window within 45 % of the desktop's height.
e2e_start_display 1920x1080
start_at_scale 2 640 300
[ -z "$(grep '^quobex2:' "$E2E_DIR/game.log")" ] || fail "$label: stderr: $(cat "$E2E_DIR/game.log")"
quit_from_menu

e2e_start_display 3840x2160
magnified_session 4 1280 600
