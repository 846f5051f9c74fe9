#!/usr/bin/env bash
# The command line without a display: --help and --version answer on stdout and exit 0 (1,
# with a line on stderr, when stdout cannot take the answer), a bad option or argument gives
# one line of usage on stderr and exit 2. None of them opens a window (there is no display
# to open one on) or leaves a file behind.
source "$(dirname "$0")/lib.sh"
run=$E2E_DIR/run
mkdir -p "$run"

# Runs the game with arguments "$@" in an empty directory without a display; sets STATUS
# and leaves its output in $E2E_DIR/out and $E2E_DIR/err.
run_game() {
  STATUS=0
  (cd "$run" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$E2E_GAME" "$@") \
    >"$E2E_DIR/out" 2>"$E2E_DIR/err" || STATUS=$?
  [ -z "$(ls -A "$run")" ] || fail "$*: left $(ls -A "$run") in the working directory"
}

run_game --version
[ "$STATUS" = 0 ] || fail "--version: status $STATUS"
[ "$(cat "$E2E_DIR/out")" = "quobex2 2.0.3" ] || fail "--version printed: $(cat "$E2E_DIR/out")"
[ ! -s "$E2E_DIR/err" ] || fail "--version: stderr: $(cat "$E2E_DIR/err")"
pass "--version prints \"quobex2 2.0.3\", status 0"

run_game --help
[ "$STATUS" = 0 ] || fail "--help: status $STATUS"
[ ! -s "$E2E_DIR/err" ] || fail "--help: stderr: $(cat "$E2E_DIR/err")"
for expected in '^Usage: quobex2 ' '^  --user-data ' '^  --scale N ' '^  --record FILE ' '^  --help ' '^  --version ' \
  'Up rotates' '"hiscores" in the working directory' 'XDG_DATA_HOME'; do
  grep -q -e "$expected" "$E2E_DIR/out" || fail "--help lacks \"$expected\": $(cat "$E2E_DIR/out")"
done
pass "--help prints the usage, options, keys and where the scores are kept, status 0"

for args in "--bogus" "-x" "stray" "--version=2" "--user-data --nope"; do
  # shellcheck disable=SC2086 # each case is a list of words
  run_game $args
  [ "$STATUS" = 2 ] || fail "$args: status $STATUS, expected 2"
  [ ! -s "$E2E_DIR/out" ] || fail "$args: stdout: $(cat "$E2E_DIR/out")"
  [ "$(wc -l <"$E2E_DIR/err")" = 1 ] || fail "$args: stderr: $(cat "$E2E_DIR/err")"
  grep -q '^quobex2: .*; usage: quobex2 \[--user-data\] \[--scale N\] \[--record FILE\] \[--help\] \[--version\]$' "$E2E_DIR/err" ||
    fail "$args: stderr: $(cat "$E2E_DIR/err")"
done
pass "a bad option or argument: one line of usage on stderr ($(cat "$E2E_DIR/err")), status 2"

# An answer that cannot be written is a failure: stdout closed, or a full device.
for args in "--help" "--version"; do
  for output in closed full; do
    STATUS=0
    if [ "$output" = closed ]; then
      (cd "$run" && env -u DISPLAY "$E2E_GAME" $args >&- 2>"$E2E_DIR/err") || STATUS=$?
    else
      (cd "$run" && env -u DISPLAY "$E2E_GAME" $args >/dev/full 2>"$E2E_DIR/err") || STATUS=$?
    fi
    [ "$STATUS" = 1 ] || fail "$args with stdout $output: status $STATUS, expected 1"
    grep -q '^quobex2: cannot write the answer: ' "$E2E_DIR/err" ||
      fail "$args with stdout $output: stderr: $(cat "$E2E_DIR/err")"
  done
done
pass "--help and --version with stdout closed or full: a line on stderr, status 1"

# --user-data below a home that does not exist (a service account's "/nonexistent"): the
# home is not made, one line says why, and the game goes on in the working directory (here
# to the missing display).
STATUS=0
(cd "$run" && env -u DISPLAY -u XDG_DATA_HOME HOME="$E2E_DIR/nonexistent" "$E2E_GAME" --user-data) \
  >"$E2E_DIR/out" 2>"$E2E_DIR/err" || STATUS=$?
[ ! -e "$E2E_DIR/nonexistent" ] || fail "--user-data created the missing HOME"
grep -q "^quobex2: $E2E_DIR/nonexistent is not an existing directory; the high scores stay in the working directory$" \
  "$E2E_DIR/err" || fail "--user-data with a missing HOME: stderr: $(cat "$E2E_DIR/err")"
[ "$STATUS" = 1 ] || fail "--user-data without a display: status $STATUS"
pass "--user-data never creates a missing HOME and says so"
