#!/usr/bin/env bash
# The session ended from outside (SIGTERM, as a shutdown sends it; SIGHUP, as a closed
# terminal does) while a record waits for a lock another program holds: the game ends by
# its usual quit, with status 0, the journal beside the table holds the record, and the
# next start, the lock gone, merges it into the table and removes the journal.
source "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_scores_setup

for signal in TERM HUP; do
  rm -rf "$run"
  mkdir -p "$run"
  e2e_hold_lock "$run/hiscores" 0 "$E2E_DIR/release-$signal"
  e2e_start_game "$run"
  e2e_play_to_name_entry
  name="Sig$signal"
  xdotool type --delay 120 "$name"
  e2e_keys Return
  sleep 0.5
  kill -s "$signal" "$GAME_PID"
  e2e_wait_exit 2
  [ "$EXIT_STATUS" = 0 ] || fail "SIG$signal: status $EXIT_STATUS (still running, or killed by the signal)"
  grep -q "$name" "$run/hiscores.quobex2-journal" 2>/dev/null ||
    fail "SIG$signal: the journal does not hold the record: $(ls -A "$run"); $(cat "$E2E_DIR/game.log")"
  grep -q "kept in $(readlink -f "$run")/hiscores.quobex2-journal" "$E2E_DIR/game.log" ||
    fail "SIG$signal: the exit does not name the journal: $(cat "$E2E_DIR/game.log")"
  pass "SIG$signal with a record waiting: status 0, the record in the journal"

  touch "$E2E_DIR/release-$signal"
  wait "$HOLDER_PID" 2>/dev/null
  e2e_start_game "$run"
  e2e_wait_on_disk "$run/hiscores" "^5 1 [0-9]* $name\$" "SIG$signal: the next start did not merge the journal"
  e2e_wait_journal_merged "$run" "SIG$signal"
  e2e_keys Up Return
  e2e_wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "quit with status $EXIT_STATUS"
  pass "SIG$signal: the next start merged the record and removed the journal"
done
