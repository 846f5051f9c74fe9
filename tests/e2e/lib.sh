# Helpers for the end-to-end tests: a private X display (Xvfb) with a real window manager
# (openbox), the game started in a fresh working directory, xdotool input, screenshots
# and pixel reads. Source it; call e2e_start_display first. Everything started here is
# stopped on exit.
set -u

E2E_GAME=${1:?usage: test.sh path/to/quobex2}
E2E_GAME=$(readlink -f "$E2E_GAME")
E2E_DIR=$(mktemp -d /tmp/quobex2-e2e.XXXXXX)
E2E_PIDS=()
GAME_PID=""
GAME_WINDOW=""

e2e_cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  local i
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do kill "${E2E_PIDS[i]}" 2>/dev/null; done
  # Whatever has not ended within five seconds is killed outright: the test must not hang
  # on a process stuck on its way out (mutter can spin there once it has cast its screen).
  local pid left=""
  for i in $(seq 50); do
    left=""
    for pid in "${E2E_PIDS[@]}"; do
      # (An ended child stays a zombie until this shell waits for it: ask ps, not kill -0.)
      [[ "$(ps -o stat= -p "$pid" 2>/dev/null)" == [^Z]* ]] && left+=" $pid"
    done
    [ -z "$left" ] && break
    sleep 0.1
  done
  # shellcheck disable=SC2086 # a list of process ids
  [ -n "$left" ] && kill -KILL $left 2>/dev/null
  wait 2>/dev/null
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -display "$DISPLAY" -window root "/tmp/quobex2-e2e-failure.png" 2>/dev/null &&
    echo "screen at failure: /tmp/quobex2-e2e-failure.png" >&2
  exit 1
}

pass() { echo "ok: $*"; }

# Starts Xvfb on a display number it picks itself (no race with other servers starting or
# stopping), with a screen of $1 (default 1024x768) and no reset when its last client
# leaves (a reset while openbox connects makes openbox give up), then openbox, started
# again if it fails. E2E_XVFB_OPTIONS adds options of Xvfb's own (such as
# "-extension MIT-SHM", a server without shared memory, as a remote display is).
# E2E_WM names the window manager: openbox (the default) or fluxbox.
e2e_start_display() {
  # shellcheck disable=SC2086 # the options are words
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset ${E2E_XVFB_OPTIONS:-} 3>"$E2E_DIR/display" \
    >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  local i n=""
  for i in $(seq 200); do
    n=$(head -n 1 "$E2E_DIR/display" 2>/dev/null)
    [ -n "$n" ] && break
    sleep 0.05
  done
  [ -n "$n" ] || { cat "$E2E_DIR/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$n"
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb does not answer on $DISPLAY"
  local attempt
  for attempt in 1 2 3; do
    case "${E2E_WM:-openbox}" in
      # fluxbox writes its settings into ~/.fluxbox: a home of the test's own.
      fluxbox) HOME=$E2E_DIR fluxbox >"$E2E_DIR/openbox.log" 2>&1 & ;;
      *) openbox --sm-disable >"$E2E_DIR/openbox.log" 2>&1 & ;;
    esac
    local wm=$!
    for i in $(seq 100); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        E2E_PIDS+=($wm)
        return 0
      fi
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
  done
  cat "$E2E_DIR/openbox.log" >&2
  fail "${E2E_WM:-openbox} did not start"
}

# Starts the game in directory $1 (default: a fresh one) with the arguments after it, and
# waits for its window.
e2e_start_game() {
  local dir=${1:-$E2E_DIR/run}
  shift $(($# > 0 ? 1 : 0))
  mkdir -p "$dir"
  (cd "$dir" && exec "$E2E_GAME" "$@") >"$E2E_DIR/game.log" 2>&1 &
  GAME_PID=$!
  GAME_WINDOW=""
  local i
  for i in $(seq 100); do
    GAME_WINDOW=$(xdotool search --classname '^quobex2$' 2>/dev/null | head -n 1)
    [ -n "$GAME_WINDOW" ] && xwininfo -id "$GAME_WINDOW" 2>/dev/null | grep -q 'IsViewable' && break
    GAME_WINDOW=""
    sleep 0.1
  done
  [ -n "$GAME_WINDOW" ] || fail "the game window did not appear"
  # Wait for the first frames (start-up draws a loading bar, then the menu).
  sleep 1.5
}

# Waits up to $1 seconds for the Windows game's window under Wine and sets GAME_WINDOW:
# the one titled "Quobex 2" that is 320 wide (Wine also makes a 1x1 window of that title
# for its input method). Fails when none appears.
e2e_wait_for_wine_window() {
  local i
  GAME_WINDOW=""
  for i in $(seq $(($1 * 10))); do
    GAME_WINDOW=$(xdotool search --name '^Quobex 2$' 2>/dev/null | while read -r id; do
      xwininfo -id "$id" 2>/dev/null | grep -q 'Width: 320' && echo "$id"; done | head -n 1)
    [ -n "$GAME_WINDOW" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $1 seconds for the game to end; sets EXIT_STATUS to its exit status, or
# to "running" if it is still running.
e2e_wait_exit() {
  local limit=$1 i
  EXIT_STATUS=running
  for i in $(seq $((limit * 20))); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$GAME_PID" || EXIT_STATUS=$?
      GAME_PID=""
      return
    fi
    sleep 0.05
  done
}

# Window position on the screen: "x y".
e2e_window_position() {
  xwininfo -id "$GAME_WINDOW" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}

# Presses keys (xdotool key names) one after the other, with a frame or two between.
e2e_keys() {
  local key
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.08
  done
}

# Clicks window point (x, y) with the left button.
e2e_click() {
  local wx wy
  read -r wx wy <<<"$(e2e_window_position)"
  xdotool mousemove $((wx + $1)) $((wy + $2))
  sleep 0.1
  xdotool click 1
  sleep 0.15
}

# Saves a screenshot of the game window (320x240 times its scale) to $1.
e2e_screenshot() {
  import -window "$GAME_WINDOW" "$1" 2>/dev/null || fail "screenshot failed"
}

# Mean brightness 0..255 of a rectangle "w h x y" (window coordinates) of a screenshot $1.
e2e_region_mean() {
  convert "$1" -crop "${2}x${3}+${4}+${5}" +repage -colorspace Gray -format '%[fx:int(mean*255+0.5)]' info:
}


E2E_FONT_SHEET=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../../resources/font.png")

# True when screenshot $1 shows text $4 (UTF-8, drawn in code page 1250) in the large
# font at full strength with the lower-left corner of its first cell at frame point
# ($2, $3): the screen blend never gives less than the ink, so wherever a glyph of the
# font sheet is well inked the window pixel is at least as bright in every channel
# (text at half strength over the dark stone falls short of that).
e2e_lit_text() {
  local shot=$1 x=$2 y=$3 text=$4
  local top=$((218 - y)) i=0 code
  for code in $(printf '%s' "$text" | iconv -f UTF-8 -t CP1250 | od -An -v -tu1); do
    if [ "$code" -gt 32 ]; then
      local gx=$(((code % 16) * 11)) gy=$(((code / 16 - 2) * 22))
      local sx=$((x + 11 * i))
      local verdict
      verdict=$(paste -d' ' \
        <(convert "$E2E_FONT_SHEET" -crop "11x22+$gx+$gy" +repage -depth 8 gray:- | od -An -v -tu1 -w1) \
        <(convert "$shot" -crop "11x22+$sx+$top" +repage -depth 8 rgb:- | od -An -v -tu1 -w3) |
        awk '$1 >= 128 { n++; if ($2 < $1 || $3 < $1 || $4 < $1) bad++ }
             END { print (n > 0 && bad == 0) ? "yes" : "no" }')
      [ "$verdict" = yes ] || return 1
    fi
    i=$((i + 1))
  done
  return 0
}

# Number of pixels of screenshot $1 whose three channels are not all equal.
e2e_coloured_pixels() {
  convert "$1" -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk '{ if ($1 != $2 || $2 != $3) c++ } END { print c + 0 }'
}

# Drops pieces in a running game until "Game Over" shows; fails the test when it does not.
e2e_drop_until_game_over() {
  local i
  for i in $(seq 150); do
    xdotool key Down
    sleep 0.25
    if ((i % 4 == 0)); then
      e2e_screenshot "$E2E_DIR/drop.png"
      e2e_lit_text "$E2E_DIR/drop.png" 110 108 "Game Over" && return 0
    fi
  done
  fail "no \"Game Over\" after dropping pieces"
}

# From the menu (New Game selected): plays a game on the chosen level to its end and opens
# name entry with Return; fails when no record is made.
e2e_play_to_name_entry() {
  e2e_keys Return
  sleep 0.5
  e2e_drop_until_game_over
  e2e_keys Return
  sleep 0.4
  e2e_screenshot "$E2E_DIR/entry.png"
  e2e_lit_text "$E2E_DIR/entry.png" 40 180 "Level" || fail "no high-score table after the game"
}

# Number of different pictures among $1 screenshots of the game window taken $2 seconds
# apart: the water keeps moving, so a game that keeps drawing frames gives many.
e2e_distinct_frames() {
  local n=$1 pause=$2 i
  for i in $(seq "$n"); do
    import -window "$GAME_WINDOW" rgb:- 2>/dev/null | md5sum
    sleep "$pause"
  done | sort -u | wc -l
}

# Holds the save lock on file $1 (flock, as another copy of the game or a backup program
# would) from another process, for at least $2 seconds and until file $3 exists; sets
# HOLDER_PID. Returns once the lock is held.
e2e_hold_lock() {
  python3 - "$1" "$2" "$3" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_CREAT, 0o644)
fcntl.flock(fd, fcntl.LOCK_EX)
open(sys.argv[3] + ".held", "w").close()
start = time.time()
while time.time() - start < float(sys.argv[2]) or not os.path.exists(sys.argv[3]):
    time.sleep(0.05)
PY
  HOLDER_PID=$!
  E2E_PIDS+=("$HOLDER_PID")
  local i
  for i in $(seq 100); do
    [ -e "$3.held" ] && return 0
    sleep 0.05
  done
  fail "the lock on $1 could not be taken"
}

# --- Helpers of the high-score tests (test_hiscores_*.sh) ---

# Makes the game's working directory $run and names the table reader written apart from the
# game ($reader), so each test reads the file as another program would.
e2e_scores_setup() {
  run=$E2E_DIR/run
  mkdir -p "$run"
  reader=$(dirname "$0")/../tools/read_hiscores.py
}

# Waits up to 10 s for a line matching $2 in what the reader prints of table $1; fails
# with $3 if none comes. The saves run off the game thread, so the disk lags the screen.
e2e_wait_on_disk() {
  local i
  for i in $(seq 100); do
    python3 "$reader" "$1" 2>/dev/null | grep -q "$2" && return 0
    sleep 0.1
  done
  fail "$3"
}

# Waits (5 s at most) for the score journal beside the table in folder $1 to go, then fails
# with $2 unless the table is all that is left there: a start merges the journal and removes it.
e2e_wait_journal_merged() {
  local i
  for i in $(seq 50); do
    [ -e "$1/hiscores.quobex2-journal" ] || break
    sleep 0.1
  done
  [ "$(ls -A "$1")" = hiscores ] || fail "$2: left beside the table: $(ls -A "$1")"
}

# Leaves the table, quits from the menu and checks the game ends with status 0 without
# saying that a record went unsaved.
e2e_quit_all_saved() {
  e2e_keys space
  sleep 0.3
  e2e_keys Up Return
  e2e_wait_exit 10
  [ "$EXIT_STATUS" = 0 ] || fail "quit with status $EXIT_STATUS"
  grep -q 'could not be saved' "$E2E_DIR/game.log" &&
    fail "exit says a record is unsaved: $(cat "$E2E_DIR/game.log")"
  return 0
}
