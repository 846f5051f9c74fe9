#!/usr/bin/env bash
# Without a display the game says so in one line on stderr and exits with status 1.
source "$(dirname "$0")/lib.sh"
status=0
(cd "$E2E_DIR" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$E2E_GAME") \
  >"$E2E_DIR/out" 2>"$E2E_DIR/err" || status=$?
[ "$status" = 1 ] || fail "status $status, expected 1"
[ "$(wc -l <"$E2E_DIR/err")" = 1 ] || fail "stderr: $(cat "$E2E_DIR/err")"
grep -q '^quobex2: cannot open the game window: ' "$E2E_DIR/err" || fail "stderr: $(cat "$E2E_DIR/err")"
[ ! -s "$E2E_DIR/out" ] || fail "stdout: $(cat "$E2E_DIR/out")"
[ ! -e "$E2E_DIR/hiscores" ] || fail "a hiscores file appeared"
pass "no display: one line on stderr ($(cat "$E2E_DIR/err")), status 1"
