#!/usr/bin/env bash
# The Windows game's command line from a console (Wine's cmd): --help prints the help,
# naming the data directory as %APPDATA%\Quobex 2, --version the version, both with status
# 0; a bad option prints the usage line on stderr and ends with status 2. The program is
# one of the window subsystem, with no console of its own: it writes to its starter's.
# Usage: test_wine_console.sh WINE_RUN QUOBEX2_EXE
set -u
wine_run=$(readlink -f "$1")
exe=$(readlink -f "$2")
dir=$(mktemp -d /tmp/quobex2-console.XXXXXX)
export WINEPREFIX=$dir/wine
trap 'wineserver -k 2>/dev/null; rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
pass() { echo "ok: $*"; }

# Runs the program from cmd with the given arguments: its output in $dir/out and $dir/err
# (CR LF turned into LF), its status in status.
run() {
  status=0
  "$wine_run" cmd /c "$(winepath -w "$exe" 2>/dev/null)" "$@" >"$dir/out.raw" 2>"$dir/err.raw" </dev/null ||
    status=$?
  tr -d '\r' <"$dir/out.raw" >"$dir/out"
  tr -d '\r' <"$dir/err.raw" >"$dir/err"
}

run --help
[ "$status" = 0 ] || fail "--help: status $status"
grep -q '^Usage: quobex2 \[OPTION\]' "$dir/out" || fail "--help printed no help: $(cat "$dir/out" "$dir/err")"
grep -qF '%APPDATA%\Quobex 2\ (made when missing)' "$dir/out" || fail "the help does not name %APPDATA%\\Quobex 2: $(cat "$dir/out")"
grep -qF -- '--user-data in %APPDATA%\Quobex 2\.' "$dir/out" || fail "the help's last line does not name %APPDATA%\\Quobex 2"
grep -q 'XDG_DATA_HOME' "$dir/out" && fail "the help names the Linux data directory"
pass "--help prints the help with %APPDATA%\\Quobex 2\\, status 0"

run --version
[ "$status" = 0 ] || fail "--version: status $status"
grep -qE '^quobex2 [0-9]+\.[0-9]+\.[0-9]+$' "$dir/out" || fail "--version printed: $(cat "$dir/out" "$dir/err")"
pass "--version prints $(cat "$dir/out"), status 0"

run --no-such-option
[ "$status" = 2 ] || fail "a bad option: status $status"
grep -q "^quobex2: unknown option '--no-such-option'; usage: quobex2" "$dir/err" ||
  fail "a bad option printed on stderr: $(cat "$dir/err")"
[ -s "$dir/out" ] && fail "a bad option printed on stdout: $(cat "$dir/out")"
pass "a bad option prints the usage on stderr, status 2"

# From a terminal, where cmd's console is a real one (Wine's, on the terminal): a program of
# the window subsystem inherits no handles of it and writes there only by attaching to it.
# (Wine draws the console's spaces as cursor moves: they are left out of the comparison.)
cat >"$dir/from_terminal.sh" <<SCRIPT
"$wine_run" cmd /c '$(winepath -w "$exe" 2>/dev/null)' --version
echo "status=\$?"
SCRIPT
script -qec "bash $dir/from_terminal.sh" /dev/null </dev/null >"$dir/terminal.raw" 2>&1
tr -d '\r' <"$dir/terminal.raw" | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g; s/ //g' >"$dir/terminal"
grep -qE '^quobex2[0-9]+\.[0-9]+\.[0-9]+$' "$dir/terminal" || fail "from a terminal, --version printed: $(cat "$dir/terminal")"
grep -qx 'status=0' "$dir/terminal" || fail "from a terminal, --version: $(tail -n 1 "$dir/terminal")"
pass "from a terminal's console too"
