#!/usr/bin/env bash
# The first steps of a packager and of a newcomer on clean clones of this repository's
# last commit (what is not committed is not in them): the README's Install commands, run
# in two clones in different directories, give the same .deb byte for byte; then, in one of
# them, tools/play without a display stops before building with the DISPLAY message, and
# with one (Xvfb) builds the game beside the Install's build and opens its window.
# Usage: test_clean_clone.sh path/to/quobex2 (only for the end-to-end helpers)
source "$(dirname "$0")/../e2e/lib.sh"
source_dir=$(readlink -f "$(dirname "$0")/../..")
# As the rest of the suite: two compilers at most, whatever the machine has.
export CMAKE_BUILD_PARALLEL_LEVEL=2

# The README's Install block, less the steps that install into the system.
install_steps=$(awk '/^## Install/ {section = 1} section && /^```/ {if (block) exit; block = 1; next}
                     block' "$source_dir/README.md" | grep -v '^sudo ' | sed 's/ *#.*$//')
grep -q 'cpack -G DEB' <<<"$install_steps" || fail "no package step in README's Install: $install_steps"

# Both clones hold the commit that was last when the test began, even if one is made after
# a new commit (the packages carry the commit's time).
commit=$(git -C "$source_dir" rev-parse HEAD)

# Clones the repository into $1 and runs the Install steps there; prints the .deb's path.
build_package_in_clone() {
  local clone=$1
  git clone -q "$source_dir" "$clone" || fail "git clone into $clone failed"
  git -C "$clone" checkout -q "$commit" || fail "commit $commit is not in $clone"
  (cd "$clone" && bash -euo pipefail -c "$install_steps") >"$clone.log" 2>&1 ||
    { tail -n 30 "$clone.log" >&2; fail "README's Install steps failed in $clone"; }
  local debs=("$clone"/build/*/quobex2_*.deb)
  [ -f "${debs[0]}" ] || fail "no .deb in $clone/build: $(ls "$clone"/build/*)"
  echo "${debs[0]}"
}

first=$E2E_DIR/first/quobex2
second=$E2E_DIR/second/somewhere/else/q2
mkdir -p "$(dirname "$first")" "$(dirname "$second")"
first_deb=$(build_package_in_clone "$first") || exit 1
second_deb=$(build_package_in_clone "$second") || exit 1
cmp "$first_deb" "$second_deb" >&2 || fail "the packages of the two clones differ"
dpkg-deb --fsys-tarfile "$first_deb" | tar -xO ./usr/games/quobex2 >"$E2E_DIR/release-game" ||
  fail "the package has no /usr/games/quobex2"
# Without control-flow protection, as in test_install.sh: Debian 12's start-up files lack it.
hardening-check --nocfprotection "$E2E_DIR/release-game" >"$E2E_DIR/hardening.log" 2>&1 ||
  { cat "$E2E_DIR/hardening.log" >&2; fail "hardening-check fails on the Release package's game"; }
pass "README's Install in two clones ($first, $second): identical $(basename "$first_deb"), hardened"

# --- tools/play without a display: the message at once, nothing built.
status=0
(cd "$first" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 tools/play) \
  >"$E2E_DIR/play-out" 2>"$E2E_DIR/play-err" || status=$?
[ "$status" = 1 ] || fail "tools/play without a display: status $status; $(cat "$E2E_DIR/play-err")"
[ "$(cat "$E2E_DIR/play-err")" = "no display: set DISPLAY or start it from a desktop session" ] ||
  fail "tools/play without a display said: $(cat "$E2E_DIR/play-err")"
[ ! -e "$first/build/release" ] || fail "tools/play without a display configured a build"
for display in :99999 unix:99999; do
  status=0
  (cd "$first" && DISPLAY=$display timeout 60 tools/play) >/dev/null 2>"$E2E_DIR/play-err" ||
    status=$?
  [ "$status" = 1 ] && grep -q '^no display: ' "$E2E_DIR/play-err" ||
    fail "tools/play with DISPLAY=$display (no server): status $status; $(cat "$E2E_DIR/play-err")"
done
pass "tools/play without a reachable display: \"$(cat "$E2E_DIR/play-err")\", status 1, nothing built"

# --- tools/play with a display, after the Install's build: it builds its own and starts.
e2e_start_display
(cd "$first" && exec setsid tools/play) >"$E2E_DIR/play.log" 2>&1 &
play=$!
trap 'kill -- "-$play" 2>/dev/null; e2e_cleanup' EXIT
GAME_WINDOW=""
# Long enough for a Release build of the game on a slow machine.
for _ in $(seq 1200); do
  GAME_WINDOW=$(xdotool search --classname '^quobex2$' 2>/dev/null | head -n 1)
  [ -n "$GAME_WINDOW" ] && xwininfo -id "$GAME_WINDOW" 2>/dev/null | grep -q IsViewable && break
  GAME_WINDOW=""
  kill -0 "$play" 2>/dev/null || { tail -n 30 "$E2E_DIR/play.log" >&2; fail "tools/play ended without a window"; }
  sleep 0.5
done
[ -n "$GAME_WINDOW" ] || { tail -n 30 "$E2E_DIR/play.log" >&2; fail "no game window from tools/play"; }
[ -x "$first/build/release/app/quobex2" ] || fail "tools/play did not build build/release"
kill -- "-$play"
pass "tools/play in the same clone, after the Install's build, builds build/release and opens the window"
