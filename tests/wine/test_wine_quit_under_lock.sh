#!/usr/bin/env bash
# The Windows game under Wine at the end of a session while another program holds the
# table's save lock (hold_lock: the same mutex and lock file a second copy holds in the
# middle of its save).
# Quit: with the lock held for 40 s, a record is entered, then the player quits. The window
# leaves the screen and the process ends within 1.5 s of the key on the monotonic clock (an
# exit deadline, not a benchmark: the exit must not wait out the lock), saying on stderr
# that the record waits in the journal beside the table. Once the lock goes, the next start
# puts the record into the table and removes the journal, and High Scores shows it.
# The end of the Windows session: with the lock held again, a record is entered, then
# wineboot --end-session sends every window WM_QUERYENDSESSION and WM_ENDSESSION, as a
# log-off or a shutdown does, and ends the processes. The game ends by its own quit (status
# 0), the journal beside the table holds the record, and the next start merges it.
# Usage: test_wine_quit_under_lock.sh WINE_RUN QUOBEX2_EXE HOLD_LOCK_EXE
hold_lock=$(readlink -f "$3")
source "$(dirname "$0")/wine_lib.sh"

# The holder keeps the lock 40 s, or until the test lets it go once the game has ended.
wine_start_holder "$hold_lock" hiscores '..\release' 40
wine_start_game "$run"
e2e_play_to_name_entry
xdotool type --delay 150 "Quick"
e2e_keys Return
sleep 0.5
e2e_keys space
sleep 0.4
e2e_keys Up
sleep 0.3

wine_press_and_watch_end Return
[ -n "$ENDED_MS" ] || fail "the game still runs 5 s after Quit with the lock held"
e2e_wait_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "quit with status $EXIT_STATUS"
[ -n "$HIDDEN_MS" ] || HIDDEN_MS=$ENDED_MS
[ "$ENDED_MS" -le 1500 ] || fail "the game took $ENDED_MS ms to end after Quit (bound 1500 ms)"
kill -0 "$HOLDER_PID" 2>/dev/null || fail "the lock holder ended too early ($(cat "$E2E_DIR/holder.log"))"
pass "Quit under a held lock: window gone after $HIDDEN_MS ms, process ended after $ENDED_MS ms"

full=$(wine_path "$run")
expected="quobex2: 1 high-score record of this game could not be saved to $full\\hiscores yet; kept in $full\\hiscores.quobex2-journal for the next start"
tr -d '\r' <"$E2E_DIR/game.log" | grep -qxF "$expected" ||
  fail "the exit does not say where the record waits: $(cat "$E2E_DIR/game.log")"
python3 "$reader" "$run/hiscores" >/dev/null 2>&1 && fail "a table was written under the held lock"
grep -q Quick "$run/hiscores.quobex2-journal" || fail "the journal does not hold the record"
pass "the exit says: $expected"

# The lock goes; the next start writes the record in.
wine_release_holder
wine_start_game "$run"
e2e_wait_on_disk "$run/hiscores" '^5 1 [0-9]* Quick$' "the next start did not put the record into the table"
e2e_wait_journal_merged "$run" "after the next start"
pass "the next start put the record into the table and removed the journal"

e2e_keys Down Down Return
sleep 0.5
e2e_screenshot "$E2E_DIR/merged.png"
e2e_lit_text "$E2E_DIR/merged.png" 40 150 "1. Quick" || fail "High Scores does not show the merged record"
pass "High Scores shows the record the journal kept"

# The end of the session, from the High Scores screen of the game that merged the journal.
e2e_keys space
sleep 0.4
wine_start_holder "$hold_lock" hiscores '..\release' 40
xdotool windowactivate --sync "$GAME_WINDOW" 2>/dev/null
sleep 0.3
e2e_screenshot "$E2E_DIR/menu.png"
e2e_lit_text "$E2E_DIR/menu.png" 70 150 "New Game" || fail "the menu with \"New Game\" selected is not shown"
e2e_play_to_name_entry
xdotool type --delay 150 "Ende"
e2e_keys Return
sleep 0.5
"$wine_run" wineboot --end-session >"$E2E_DIR/wineboot.log" 2>&1 ||
  fail "wineboot --end-session failed: $(cat "$E2E_DIR/wineboot.log")"
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "the end of the session: status $EXIT_STATUS (0 is the game's own quit)"
grep -q Ende "$run/hiscores.quobex2-journal" 2>/dev/null ||
  fail "the journal does not hold the record: $(ls -A "$run"); $(cat "$E2E_DIR/game.log")"
tr -d '\r' <"$E2E_DIR/game.log" | grep -qF "kept in $full\\hiscores.quobex2-journal" ||
  fail "the exit does not name the journal: $(cat "$E2E_DIR/game.log")"
pass "the end of the session with a record waiting: status 0, the record in the journal"

# (The end of the session may have ended the holder too.)
wine_release_holder
wine_start_game "$run"
e2e_wait_on_disk "$run/hiscores" '^5 [0-9] [0-9]* Ende$' "the next start did not merge the journal"
e2e_wait_journal_merged "$run" "after the end of the session"
python3 "$reader" "$run/hiscores" | grep -q '^5 [0-9] [0-9]* Quick$' || fail "the merge lost \"Quick\""
pass "the next start merged the record and removed the journal"

e2e_keys Up Return
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "quit with status $EXIT_STATUS"
# (Wine's sound driver says that the machine has no sound card: the game's own lines are
# those it starts with "quobex2:".)
grep -q '^quobex2:' "$E2E_DIR/game.log" && fail "the last game said: $(grep '^quobex2:' "$E2E_DIR/game.log")"
pass "the last game quits with status 0, saying nothing"
