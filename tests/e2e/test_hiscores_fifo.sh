#!/usr/bin/env bash
# A FIFO named "hiscores" (a hostile or careless user's doing): the game starts all the
# same, shows the high-score table as empty, closes from the window manager, and leaves
# the FIFO as it was. Reading it used to block start-up for good.
source "$(dirname "$0")/lib.sh"
e2e_start_display
run=$E2E_DIR/run
mkdir -p "$run"
mkfifo "$run/hiscores"

e2e_start_game "$run"
e2e_screenshot "$E2E_DIR/menu.png"
e2e_lit_text "$E2E_DIR/menu.png" 70 150 "New Game" || fail "the menu is not shown: start-up is stuck"
pass "opens on the main menu"

e2e_keys Down Down Return
sleep 0.4
e2e_screenshot "$E2E_DIR/table.png"
e2e_lit_text "$E2E_DIR/table.png" 40 180 "Level 5  - High Scores" || fail "not the table of level 5"
for place in 1 2 3 4 5; do
  e2e_lit_text "$E2E_DIR/table.png" $((40 + 21 * 11)) $((180 - 30 * place)) "0" || fail "score of place $place is not 0"
done
pass "the high-score table is shown empty"

wmctrl -i -c "$GAME_WINDOW"
e2e_wait_exit 3
[ "$EXIT_STATUS" = 0 ] || fail "window manager close: status $EXIT_STATUS"
pass "closing the window ends the game with status 0"

[ -p "$run/hiscores" ] || fail "hiscores is no longer a FIFO"
[ "$(ls -A "$run")" = hiscores ] || fail "stray files: $(ls -A "$run")"
pass "the FIFO is left as it was, nothing else is written"
