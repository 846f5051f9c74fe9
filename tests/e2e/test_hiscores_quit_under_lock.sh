#!/usr/bin/env bash
# Another program (util-linux's flock) holds the lock on "hiscores" for 40 s while a record
# is entered, then the player quits: the window leaves the screen and the game ends within
# 1.5 s of the key (an exit deadline, not a benchmark: the old exit waited out the lock for
# 5-11 s), saying on stderr that the record waits in the journal beside the table. Once
# the lock is free, the next start puts the record into the table and removes the journal.
source "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_scores_setup

# The holder lets the lock go when it is killed: -o keeps its sleep from holding it too.
flock -o "$run/hiscores" sleep 40 &
HOLDER_PID=$!
E2E_PIDS+=("$HOLDER_PID")
for i in $(seq 100); do
  flock -n "$run/hiscores" true || break
  sleep 0.05
done
flock -n "$run/hiscores" true && fail "flock did not take the lock"

e2e_start_game "$run"
e2e_play_to_name_entry
xdotool type --delay 120 "Quick"
e2e_keys Return
sleep 0.5
e2e_keys space
sleep 0.4
e2e_keys Up
sleep 0.2

# Quit, then watch the window and the process every 20 ms.
start=$(date +%s%N)
e2e_keys Return
hidden="" ended=""
for i in $(seq 250); do
  now=$(date +%s%N)
  if [ -z "$hidden" ] && ! xwininfo -id "$GAME_WINDOW" 2>/dev/null | grep -q IsViewable; then
    hidden=$(((now - start) / 1000000))
  fi
  if ! kill -0 "$GAME_PID" 2>/dev/null; then
    ended=$(((now - start) / 1000000))
    break
  fi
  sleep 0.02
done
[ -n "$ended" ] || fail "the game still runs 5 s after Quit with the lock held"
e2e_wait_exit 1
[ "$EXIT_STATUS" = 0 ] || fail "quit with status $EXIT_STATUS"
[ -n "$hidden" ] || hidden=$ended
[ "$ended" -le 1500 ] || fail "the game took $ended ms to end after Quit (bound 1500 ms)"
[ "$hidden" -le "$ended" ] || fail "the window left the screen only after the process ended"
kill -0 "$HOLDER_PID" 2>/dev/null || fail "the lock holder ended too early"
pass "Quit under a held lock: window gone after $hidden ms, process ended after $ended ms"

full=$(readlink -f "$run")
expected="quobex2: 1 high-score record of this game could not be saved to $full/hiscores yet; kept in $full/hiscores.quobex2-journal for the next start"
grep -qxF "$expected" "$E2E_DIR/game.log" || fail "the exit does not say where the record waits: $(cat "$E2E_DIR/game.log")"
[ -s "$run/hiscores" ] && fail "the table was written under the held lock"
grep -q Quick "$run/hiscores.quobex2-journal" || fail "the journal does not hold the record"
pass "the exit says: $expected"

# The lock goes (the holder and its sleep); the next start writes the record in.
sleeper=$(pgrep -P "$HOLDER_PID")
kill "$HOLDER_PID" $sleeper 2>/dev/null
wait "$HOLDER_PID" 2>/dev/null
e2e_start_game "$run"
e2e_wait_on_disk "$run/hiscores" '^5 1 [0-9]* Quick$' "the next start did not put the record into the table"
e2e_wait_journal_merged "$run" "after the next start"
pass "the next start put the record into the table and removed the journal"

# High Scores of level 5 shows it.
e2e_keys Down Down Return
sleep 0.5
e2e_screenshot "$E2E_DIR/merged.png"
e2e_lit_text "$E2E_DIR/merged.png" 40 150 "1. Quick" || fail "High Scores does not show the merged record"
pass "High Scores shows the record the journal kept"

e2e_keys space
sleep 0.3
e2e_keys Up Return
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "quit with status $EXIT_STATUS"
[ -s "$E2E_DIR/game.log" ] && fail "the second game said: $(cat "$E2E_DIR/game.log")"
pass "the second game quits with status 0, nothing said"
