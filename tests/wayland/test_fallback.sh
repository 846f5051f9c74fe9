#!/usr/bin/env bash
# The game's own Wayland window when it cannot start: with no compositor where
# WAYLAND_DISPLAY points, the game says so and, with an X server named, opens its window
# through X11 instead; with none, it ends with status 1 and the same words, never a crash.
# Usage: test_fallback.sh path/to/quobex2
source "$(dirname "$0")/../e2e/lib.sh"
e2e_start_display
runtime=$E2E_DIR/runtime
mkdir -m 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=no-compositor-$RANDOM SDL_VIDEODRIVER=wayland
reason="could not connect to the Wayland compositor"

e2e_start_game
grep -q "$reason; opening the window through X11 instead" "$E2E_DIR/game.log" ||
  fail "the game did not say why its own window did not start: $(cat "$E2E_DIR/game.log")"
pass "no compositor but an X server: the game says why and opens through X11"
kill "$GAME_PID"
wait "$GAME_PID" 2>/dev/null
GAME_PID=""

status=0
(cd "$E2E_DIR/run" && exec env -u DISPLAY "$E2E_GAME") >"$E2E_DIR/alone.log" 2>&1 || status=$?
[ "$status" = 1 ] || fail "with neither, the game ended with status $status: $(cat "$E2E_DIR/alone.log")"
grep -q "cannot open the game window: $reason" "$E2E_DIR/alone.log" ||
  fail "with neither, the game did not say why: $(cat "$E2E_DIR/alone.log")"
pass "neither a compositor nor an X server: status 1, and why"
