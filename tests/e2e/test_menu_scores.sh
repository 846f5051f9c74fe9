#!/usr/bin/env bash
# The main menu and the high-score screen: the program opens on the menu, shows the table
# of the chosen level, returns on any key and quits from "Quit"; a damaged "hiscores" is
# shown as an empty table and left as it was.
source "$(dirname "$0")/lib.sh"
e2e_start_display
run=$E2E_DIR/run
mkdir -p "$run"
# A damaged table: the right size, but not a file the game wrote.
head -c 1500 /dev/urandom >"$run/hiscores"
before=$(md5sum <"$run/hiscores")

e2e_start_game "$run"
e2e_screenshot "$E2E_DIR/menu.png"
e2e_lit_text "$E2E_DIR/menu.png" 70 150 "New Game" || fail "the menu with \"New Game\" selected is not shown"
e2e_lit_text "$E2E_DIR/menu.png" 70 90 "High Scores" && fail "\"High Scores\" is lit before it is selected"
pass "opens on the main menu"

e2e_keys Down Down
sleep 0.2
e2e_screenshot "$E2E_DIR/menu2.png"
e2e_lit_text "$E2E_DIR/menu2.png" 70 90 "High Scores" || fail "Down Down does not select \"High Scores\""
e2e_keys Return
sleep 0.4
e2e_screenshot "$E2E_DIR/table.png"
e2e_lit_text "$E2E_DIR/table.png" 40 180 "Level 5  - High Scores" || fail "not the table of level 5"
for place in 1 2 3 4 5; do
  e2e_lit_text "$E2E_DIR/table.png" 40 $((180 - 30 * place)) "$place." || fail "place $place missing"
  # An empty table: every score is 0, in the 22nd cell.
  e2e_lit_text "$E2E_DIR/table.png" $((40 + 21 * 11)) $((180 - 30 * place)) "0" || fail "score of place $place is not 0"
done
pass "Down Down Return shows the (empty) table of level 5"

e2e_keys space
sleep 0.4
e2e_screenshot "$E2E_DIR/menu3.png"
e2e_lit_text "$E2E_DIR/menu3.png" 70 150 "New Game" || fail "a key does not return to the menu"
pass "any key returns to the menu, with \"New Game\" selected again"

e2e_keys Up Return
e2e_wait_exit 3
[ "$EXIT_STATUS" = 0 ] || fail "Up Return: status $EXIT_STATUS"
pass "Up Return quits with status 0"

[ "$(md5sum <"$run/hiscores")" = "$before" ] || fail "the damaged hiscores was changed"
pass "the damaged hiscores is left as it was"
