#!/usr/bin/env bash
# Another program holds the lock on "hiscores" for ten seconds while a record is entered:
# the game keeps drawing frames during the wait, a key pressed meanwhile acts on the screen
# it was pressed on, High Scores opened again before the release shows the record, and the
# record reaches the disk once the lock is free, without another save.
source "$(dirname "$0")/lib.sh"
e2e_start_display
run=$E2E_DIR/run
mkdir -p "$run"
reader=$(dirname "$0")/../tools/read_hiscores.py

e2e_start_game "$run"
e2e_play_to_name_entry
e2e_hold_lock "$run/hiscores" 10 "$E2E_DIR/release"
xdotool type --delay 120 "Held"
e2e_keys Return
frames=$(e2e_distinct_frames 8 0.25)
[ "$frames" -ge 5 ] || fail "only $frames different frames in 2 s while the save waits for the lock"
e2e_screenshot "$E2E_DIR/entered.png"
e2e_lit_text "$E2E_DIR/entered.png" 40 150 "1. Held" || fail "the table does not show the record"
kill -0 "$HOLDER_PID" 2>/dev/null || fail "the lock holder ended too early"
pass "while the lock is held: $frames different frames of 8, the record shown"

# Down during the wait leaves the table at once, for the menu.
e2e_keys Down
sleep 0.4
e2e_screenshot "$E2E_DIR/menu.png"
e2e_lit_text "$E2E_DIR/menu.png" 70 150 "New Game" || fail "Down during the wait did not return to the menu"
kill -0 "$HOLDER_PID" 2>/dev/null || fail "the lock holder ended too early"
pass "Down pressed during the wait acts on the table: the menu shows"

# High Scores again, the file still without the record.
e2e_keys Down Down Return
sleep 0.4
e2e_screenshot "$E2E_DIR/again.png"
e2e_lit_text "$E2E_DIR/again.png" 40 150 "1. Held" || fail "High Scores opened again does not show the record"
python3 "$reader" "$run/hiscores" 2>/dev/null | grep -q ' Held$' && fail "the record is on disk while the lock is held"
kill -0 "$HOLDER_PID" 2>/dev/null || fail "the lock holder ended too early"
pass "High Scores opened again during the wait shows the record, not yet on disk"

touch "$E2E_DIR/release"
wait "$HOLDER_PID" 2>/dev/null
written=""
for i in $(seq 100); do
  python3 "$reader" "$run/hiscores" 2>/dev/null | grep -q '^5 1 [0-9]* Held$' && written=yes && break
  sleep 0.1
done
[ -n "$written" ] || fail "the record is not on disk 10 s after the lock was released"
[ "$(ls -A "$run")" = hiscores ] || fail "left beside the table: $(ls -A "$run")"
pass "the record is on disk after the release, nothing beside it"

e2e_keys space
sleep 0.3
e2e_keys Up Return
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "quit with status $EXIT_STATUS"
grep -q 'could not be saved' "$E2E_DIR/game.log" && fail "exit says a record is unsaved: $(cat "$E2E_DIR/game.log")"
pass "quits with status 0, nothing said"
