#!/usr/bin/env bash
# A whole game as a player plays it: start at level 5, drop pieces until the game ends,
# enter a name with an accented letter, and find it in the table after a restart. Also:
# pause, "Main Menu" with the mouse, and a new game.
source "$(dirname "$0")/lib.sh"
e2e_start_display
run=$E2E_DIR/run

# Mean brightness of the well and of the left panel over their lower half.
well_brighter_than_panels() {
  local well panel
  well=$(e2e_region_mean "$1" 120 100 100 140)
  panel=$(e2e_region_mean "$1" 100 100 0 140)
  [ "$well" -gt $((panel * 3 / 2)) ] || { echo "well $well, panel $panel" >&2; return 1; }
}

e2e_start_game "$run"
e2e_keys Return
sleep 0.5
e2e_screenshot "$E2E_DIR/game.png"
well_brighter_than_panels "$E2E_DIR/game.png" || fail "no game screen after Return"
pass "Return starts a game; the well is brighter than the side panels"

e2e_drop_until_game_over
pass "dropping pieces ends the game with \"Game Over\""

e2e_keys Return
sleep 0.4
xdotool type --delay 120 'Zoë'
sleep 0.3
e2e_keys Return
sleep 0.4
[ -f "$run/hiscores" ] || fail "no hiscores saved"
[ "$(stat -c %s "$run/hiscores")" = 1500 ] || fail "hiscores is $(stat -c %s "$run/hiscores") bytes"
e2e_screenshot "$E2E_DIR/entered.png"
e2e_lit_text "$E2E_DIR/entered.png" 40 150 "1. Zoë" || fail "the new name is not in place 1"
pass "the record opens name entry; Return saves hiscores (1500 bytes)"

e2e_keys space
sleep 0.4
e2e_screenshot "$E2E_DIR/menu.png"
e2e_lit_text "$E2E_DIR/menu.png" 70 150 "New Game" || fail "no menu after the table"
e2e_keys Up Return
e2e_wait_exit 3
[ "$EXIT_STATUS" = 0 ] || fail "quit: status $EXIT_STATUS"
pass "back on the menu; quit"

e2e_start_game "$run"
e2e_keys Down Down Return
sleep 0.4
e2e_screenshot "$E2E_DIR/table.png"
e2e_lit_text "$E2E_DIR/table.png" 40 180 "Level 5  - High Scores" || fail "not the table of level 5"
e2e_lit_text "$E2E_DIR/table.png" 40 150 "1. Zoë" || fail "the name is not in place 1 after a restart"
pass "after a restart the name is in place 1 of level 5"

# Pause with P and choose "Main Menu" with the mouse; then a new game starts.
e2e_keys space
sleep 0.3
e2e_keys Return
sleep 0.5
e2e_keys p
sleep 0.4
e2e_screenshot "$E2E_DIR/pause.png"
e2e_lit_text "$E2E_DIR/pause.png" 100 160 "Pause" || fail "no pause menu"
e2e_lit_text "$E2E_DIR/pause.png" 100 130 "Continue" || fail "\"Continue\" is not selected"
e2e_click 150 128
sleep 0.4
e2e_screenshot "$E2E_DIR/menu2.png"
e2e_lit_text "$E2E_DIR/menu2.png" 70 150 "New Game" || fail "\"Main Menu\" did not return to the menu"
e2e_keys Return
sleep 0.5
e2e_screenshot "$E2E_DIR/game2.png"
well_brighter_than_panels "$E2E_DIR/game2.png" || fail "no new game"
pass "pause, \"Main Menu\" by mouse, and a new game"
