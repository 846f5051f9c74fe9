#!/usr/bin/env bash
# Two copies of the game in the same working directory (a double-click too many on the
# desktop menu): both play to a record on level 5, A saves "AAA", then B saves "BBB". The
# file then holds both names, as a reader written apart from the game
# (tests/tools/read_hiscores.py) finds, and B's screen shows the merged table. B runs under
# strace, which shows its save flushing the directory after the rename.
source "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_scores_setup

e2e_start_game "$run"
A_PID=$GAME_PID
A_WINDOW=$GAME_WINDOW
E2E_PIDS+=("$A_PID")

# The second copy, traced where this machine lets strace trace; its window is the one that
# is not A's.
trace=()
if strace -f -qq -o /dev/null true 2>/dev/null; then
  trace=(strace -f -qq -e trace=rename,renameat,renameat2,openat,fsync -o "$E2E_DIR/strace.log")
fi
(cd "$run" && exec "${trace[@]}" "$E2E_GAME") >"$E2E_DIR/game_b.log" 2>&1 &
B_PID=$!
E2E_PIDS+=("$B_PID")
B_WINDOW=""
for i in $(seq 300); do
  for w in $(xdotool search --classname '^quobex2$' 2>/dev/null); do
    [ "$w" != "$A_WINDOW" ] && xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && B_WINDOW=$w
  done
  [ -n "$B_WINDOW" ] && break
  sleep 0.1
done
[ -n "$B_WINDOW" ] || fail "the second game's window did not appear"
sleep 2
pass "two games run in the same directory"

# Makes game $1 (A or B) the one the helpers' keys and screenshots go to.
use() {
  if [ "$1" = A ]; then GAME_PID=$A_PID GAME_WINDOW=$A_WINDOW; else GAME_PID=$B_PID GAME_WINDOW=$B_WINDOW; fi
  xdotool windowactivate --sync "$GAME_WINDOW" 2>/dev/null || wmctrl -i -a "$GAME_WINDOW"
  sleep 0.4
}

for game in A B; do
  use $game
  e2e_keys Return
  sleep 0.5
  e2e_drop_until_game_over
done
pass "both games end on level 5"

for game in A B; do
  use $game
  e2e_keys Return
  sleep 0.4
  xdotool type --delay 120 "$game$game$game"
  sleep 0.3
  e2e_keys Return
  sleep 0.6
  python3 "$reader" "$run/hiscores" >"$E2E_DIR/after_$game.txt" || fail "the reader refuses hiscores after $game's save"
done
grep -q '^5 [1-5] [0-9]* AAA$' "$E2E_DIR/after_A.txt" || fail "A's save: $(cat "$E2E_DIR/after_A.txt")"
for name in AAA BBB; do
  grep -q "^5 [1-5] [0-9]* $name\$" "$E2E_DIR/after_B.txt" || fail "$name is not in the file: $(cat "$E2E_DIR/after_B.txt")"
done
pass "after A then B saved, the file holds both names: $(tr '\n' ';' <"$E2E_DIR/after_B.txt")"

use B
e2e_screenshot "$E2E_DIR/b_table.png"
while read -r level place score name; do
  e2e_lit_text "$E2E_DIR/b_table.png" 40 $((180 - 30 * place)) "$place. $name" ||
    fail "B's screen does not show $name in place $place"
done <"$E2E_DIR/after_B.txt"
pass "B's screen shows the merged table"

for game in A B; do
  use $game
  e2e_keys space
  sleep 0.3
  e2e_keys Up Return
  e2e_wait_exit 5
  [ "$EXIT_STATUS" = 0 ] || fail "$game quit with status $EXIT_STATUS"
done
pass "both games quit with status 0"

# In B's trace: the rename onto "hiscores" (the save names it by its full path), then the
# same process opens the directory that holds it and flushes that descriptor.
if [ ${#trace[@]} -eq 0 ]; then
  echo "skipped: strace cannot trace here (no ptrace), so the directory flush is not checked"
  exit 0
fi
awk '
  /rename.*[\/"]hiscores"\) = 0/ { pid = $1; renamed = 1; next }
  renamed && $1 == pid && /openat\(.*"(\.|[^"]*\/run\/?)", .*O_DIRECTORY.*\) = [0-9]+$/ { fd = $NF; next }
  renamed && fd != "" && $1 == pid && $0 ~ ("fsync\\(" fd "\\) += 0$") { synced = 1 }
  END { exit synced ? 0 : 1 }' "$E2E_DIR/strace.log" ||
  fail "no directory fsync after the rename: $(grep -E 'rename|fsync|O_DIRECTORY' "$E2E_DIR/strace.log" | tail -n 8)"
pass "the save flushes the directory after the rename"
