#!/usr/bin/env bash
# Another program holds the lock on "hiscores" for the whole session: both records of the
# session stay on screen, and the game's exit names the table and the journal that keeps
# them in one line on stderr.
source "$(dirname "$0")/lib.sh"
e2e_start_display
run=$E2E_DIR/run
mkdir -p "$run"

e2e_hold_lock "$run/hiscores" 0 "$E2E_DIR/never"
e2e_start_game "$run"
for name in One Two; do
  e2e_play_to_name_entry
  xdotool type --delay 120 "$name"
  e2e_keys Return
  sleep 0.5
  e2e_keys space
  sleep 0.4
done
pass "two records entered with the lock held"

# High Scores of level 5: both names among the places.
e2e_keys Down Down Return
sleep 0.5
e2e_screenshot "$E2E_DIR/table.png"
for name in One Two; do
  found=""
  for place in 1 2; do
    e2e_lit_text "$E2E_DIR/table.png" 40 $((180 - 30 * place)) "$place. $name" && found=yes
  done
  [ -n "$found" ] || fail "$name is not on the table"
done
[ -s "$run/hiscores" ] && fail "the file was written under a held lock"
pass "both records on screen, the file untouched"

e2e_keys space
sleep 0.3
e2e_keys Up Return
e2e_wait_exit 20
[ "$EXIT_STATUS" = 0 ] || fail "quit with status $EXIT_STATUS"
full=$(readlink -f "$run")
expected="quobex2: 2 high-score records of this game could not be saved to $full/hiscores yet; kept in $full/hiscores.quobex2-journal for the next start"
[ "$(grep -c 'could not be saved' "$E2E_DIR/game.log")" = 1 ] || fail "not one line: $(cat "$E2E_DIR/game.log")"
grep -qxF "$expected" "$E2E_DIR/game.log" || fail "the line does not name the file: $(cat "$E2E_DIR/game.log")"
pass "the exit says: $expected"
