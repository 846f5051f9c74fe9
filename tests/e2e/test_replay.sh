#!/usr/bin/env bash
# A recorded game replays to the same end: the real game under Xvfb records a short game
# that ends in a high score entry (--record), and the replay tool, on the headless
# platform, shows the same last frame and leaves the same "hiscores" bytes. A cut
# recording is refused in one line.
source "$(dirname "$0")/lib.sh"
REPLAY=$(readlink -f "${2:?usage: test_replay.sh path/to/quobex2 path/to/replay}")
e2e_start_display
run=$E2E_DIR/run
recording=$E2E_DIR/session.rec

e2e_start_game "$run" --record "$recording"
xdotool mousemove --window "$GAME_WINDOW" 200 220
e2e_keys Return
sleep 0.5
e2e_drop_until_game_over
e2e_keys Return
sleep 0.4
xdotool type --delay 120 'Rec'
sleep 0.3
e2e_keys Return
sleep 0.4
[ -f "$run/hiscores" ] || fail "no hiscores saved"
e2e_keys space
sleep 0.4
e2e_keys Up Return
e2e_wait_exit 5
[ "$EXIT_STATUS" = 0 ] || fail "quit: status $EXIT_STATUS"
[ -s "$recording" ] || fail "no recording"
pass "a game to a high score, recorded ($(stat -c %s "$recording") bytes)"

"$REPLAY" "$recording" "$E2E_DIR/replayed" >"$E2E_DIR/replay.out" 2>&1 ||
  fail "replay: status $?: $(cat "$E2E_DIR/replay.out")"
[ -f "$E2E_DIR/replayed/recorded-frame.png" ] || fail "the recording kept no last frame"
cmp -s "$E2E_DIR/replayed/last-frame.png" "$E2E_DIR/replayed/recorded-frame.png" ||
  fail "the replay's last frame differs from the game's"
cmp -s "$run/hiscores" "$E2E_DIR/replayed/hiscores" || fail "the replay's hiscores differ"
pass "the replay ends on the game's last frame with the same hiscores ($(cat "$E2E_DIR/replay.out"))"

head -c 1000 "$recording" >"$E2E_DIR/cut.rec"
STATUS=0
"$REPLAY" "$E2E_DIR/cut.rec" "$E2E_DIR/cut" >"$E2E_DIR/cut.out" 2>&1 || STATUS=$?
[ "$STATUS" = 1 ] || fail "a cut recording: status $STATUS"
[ "$(wc -l <"$E2E_DIR/cut.out")" = 1 ] || fail "a cut recording: $(cat "$E2E_DIR/cut.out")"
pass "a cut recording is refused: $(cat "$E2E_DIR/cut.out")"
