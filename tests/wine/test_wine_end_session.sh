#!/usr/bin/env bash
# The Windows session ends (wineboot --end-session sends every window WM_QUERYENDSESSION and
# WM_ENDSESSION, as a log-off or a shutdown does, then ends the processes) while a record
# waits for the save lock that another program (hold_lock) holds: the game's window is gone,
# the journal beside the table holds the record, and the next start, the lock gone, merges
# it into the table and removes the journal.
# Usage: test_wine_end_session.sh WINE_RUN QUOBEX2_EXE HOLD_LOCK_EXE
hold_lock=$(readlink -f "$3")
source "$(dirname "$0")/wine_lib.sh"

wine_start_holder "$hold_lock" hiscores '..\release' 40
wine_start_game "$run"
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
full=$(wine_path "$run")
tr -d '\r' <"$E2E_DIR/game.log" | grep -qF "kept in $full\\hiscores.quobex2-journal" ||
  fail "the exit does not name the journal: $(cat "$E2E_DIR/game.log")"
pass "the end of the session with a record waiting: status 0, the record in the journal"

# (The end of the session may have ended the holder too.)
wine_release_holder
wine_start_game "$run"
e2e_wait_on_disk "$run/hiscores" '^5 1 [0-9]* Ende$' "the next start did not merge the journal"
e2e_wait_journal_merged "$run" "after the end of the session"
pass "the next start merged the record and removed the journal"

e2e_quit_all_saved
pass "the game quits with status 0"
