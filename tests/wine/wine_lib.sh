# shellcheck shell=bash
# Helpers of the Windows game's high-score tests under Wine, on top of tests/e2e/lib.sh.
# Source it as: source wine_lib.sh WINE_RUN QUOBEX2_EXE [MORE...]; it sources lib.sh with the
# game as its argument, puts the test's Wine prefix in the test's folder (a desktop of the
# test's own display), starts that display, and names the game's folder ($run) and the
# table reader and writer written apart from the game ($reader, $writer).
wine_run=$(readlink -f "$1")
wine_exe=$(readlink -f "$2")
wine_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
set -- "$wine_exe"
source "$wine_here/../e2e/lib.sh"
reader=$wine_here/../tools/read_hiscores.py
writer=$wine_here/../tools/write_hiscores.py
run=$E2E_DIR/run
mkdir -p "$run"

export WINEPREFIX=$E2E_DIR/wine
# KEEP_SHOTS=DIR keeps the test's screenshots in DIR/<test>, to look at them.
wine_cleanup() {
  wineserver -k 2>/dev/null
  local keep=${KEEP_SHOTS:+$KEEP_SHOTS/$(basename "$0" .sh)}
  [ -n "$keep" ] && mkdir -p "$keep" && cp "$E2E_DIR"/*.png "$keep"/ 2>/dev/null
  e2e_cleanup
}
trap wine_cleanup EXIT
e2e_start_display

# Starts the Windows game in folder $1 (stderr and stdout into game.log) and waits for its
# window; the first start in a new prefix makes the prefix first.
wine_start_game() {
  (cd "$1" && exec "$wine_run" "$wine_exe") >"$E2E_DIR/game.log" 2>&1 &
  GAME_PID=$!
  e2e_wait_for_wine_window 60 || fail "no window of the game ($(cat "$E2E_DIR/game.log"))"
  # The loading bar, then the menu.
  sleep 2
  xdotool windowactivate --sync "$GAME_WINDOW" 2>/dev/null
  sleep 0.3
}

# Starts Windows program $1 of the build (a holder of the table: hold_file, hold_lock) in
# the game's folder with the arguments after it, its signal file being $E2E_DIR/release
# ("..\release" from there): sets HOLDER_PID and returns once it holds what it holds.
wine_start_holder() {
  local program
  program=$(readlink -f "$1")
  shift
  (cd "$run" && exec "$wine_run" "$program" "$@") >"$E2E_DIR/holder.log" 2>&1 &
  HOLDER_PID=$!
  E2E_PIDS+=("$HOLDER_PID")
  local i
  for i in $(seq 300); do
    [ -e "$E2E_DIR/release.held" ] && return 0
    kill -0 "$HOLDER_PID" 2>/dev/null || break
    sleep 0.05
  done
  fail "$(basename "$program") did not take the table ($(cat "$E2E_DIR/holder.log"))"
}

# Lets the holder go and waits for it to end.
wine_release_holder() {
  touch "$E2E_DIR/release"
  wait "$HOLDER_PID" 2>/dev/null
  rm -f "$E2E_DIR/release" "$E2E_DIR/release.held"
}

# The Windows name of Linux path $1, as the game spells it (Z: is the root of the Linux
# file system in a Wine prefix).
wine_path() { printf 'Z:%s' "$(readlink -f "$1" | tr / '\\')"; }

# Presses $1 and watches the game's window and process on the monotonic clock, every 10 ms,
# for 5 s at most: sets HIDDEN_MS (when the window stopped being viewable, empty if it
# never did while the process ran) and ENDED_MS (when the process ended, empty if it has
# not). The press is timed from just before xdotool sends it.
wine_press_and_watch_end() {
  local result
  result=$(python3 - "$1" "$GAME_PID" "$GAME_WINDOW" <<'PY'
import subprocess, sys, time

key, pid, window = sys.argv[1], sys.argv[2], sys.argv[3]

def running():
    # The game is the test shell's child: an ended one stays a zombie until the shell waits.
    try:
        with open("/proc/%s/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False

def viewable():
    shown = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True)
    return shown.returncode == 0 and "IsViewable" in shown.stdout

start = time.monotonic()
subprocess.run(["xdotool", "key", key], check=True)
hidden = ended = ""
while time.monotonic() - start < 5:
    now = int((time.monotonic() - start) * 1000)
    if not running():
        ended = now
        break
    if hidden == "" and not viewable():
        hidden = now
    time.sleep(0.01)
print(hidden, ended, sep=",")
PY
  )
  HIDDEN_MS=${result%,*}
  ENDED_MS=${result#*,}
}
