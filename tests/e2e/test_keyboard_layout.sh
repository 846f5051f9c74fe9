#!/usr/bin/env bash
# Keys on a German layout (setxkbmap de): a German letter, #, a dead accent, the Windows
# and Menu keys, NumLock and AltGr each leave the high-score view ("any key"), and Alt+X,
# the window manager's, does not.
source "$(dirname "$0")/lib.sh"
e2e_start_display
# setxkbmap comes with Xvfb (xserver-common depends on x11-xkb-utils); the display does
# not reset, so the layout stays for the game.
setxkbmap -layout de || fail "setxkbmap de failed"
setxkbmap -query | grep -q '^layout: *de$' || fail "the German layout is not active"
e2e_start_game

# Opens the table of the selected level from the menu ("High Scores" is two down from
# "New Game", where the menu returns to).
open_table() {
  e2e_keys Down Down Return
  sleep 0.4
}

# True when the menu is shown with "New Game" selected (checked on its first word only:
# reading text off a screenshot costs two image conversions a letter).
on_menu() {
  e2e_screenshot "$E2E_DIR/menu.png"
  e2e_lit_text "$E2E_DIR/menu.png" 70 150 "New"
}

open_table
e2e_screenshot "$E2E_DIR/table.png"
e2e_lit_text "$E2E_DIR/table.png" 40 180 "Level" || fail "Down Down Return does not show the table"
xdotool key Escape
sleep 0.4

# X key codes (evdev) of the keys, so xdotool presses the key and not a key it remaps.
declare -A keys=([ä]=48 [numbersign]=51 [dead_circumflex]=49 [Super_L]=133 [Menu]=135
  [Num_Lock]=77 [AltGr]=108)
for name in "${!keys[@]}"; do
  open_table
  xdotool key "${keys[$name]}"
  sleep 0.4
  on_menu || fail "$name (key code ${keys[$name]}) does not leave the table"
done
pass "ä # ^ Windows Menu NumLock AltGr each leave the table"

open_table
xdotool keydown Alt_L key x keyup Alt_L
sleep 0.4
on_menu && fail "Alt+X left the table"
xdotool key 48
sleep 0.4
on_menu || fail "ä after Alt+X does not leave the table"
pass "Alt+X is not a key of the game's"

e2e_keys Up Return
e2e_wait_exit 3
[ "$EXIT_STATUS" = 0 ] || fail "Up Return: status $EXIT_STATUS"
