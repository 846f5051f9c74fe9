# shellcheck shell=bash
# weston for test_native.sh (sourced): on its headless backend (no input devices at all, so
# only the window and its picture are tried) or on its X11 backend in an Xvfb of the test's
# own, where the outer X server's pointer and keyboard (xdotool) are weston's. weston offers
# no virtual input devices to its clients: the keyboard that comes and goes is sway's alone.
# Screenshots through weston's own screenshooter (allowed with --debug); the window's place
# is where a screenshot differs from one taken before it opened (the panel, whose clock
# would differ too, is off), leaving out differences too small to be it (the cursor).

compositor_start() {
  local backend=(--backend=headless-backend.so --use-pixman)
  if [ "$COMPOSITOR" = weston-x11 ]; then
    Xvfb -displayfd 3 -screen 0 "${WIDTH}x${HEIGHT}x24" -nolisten tcp -noreset \
      3>"$E2E_DIR/display" >"$E2E_DIR/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    local i n=""
    for i in $(seq 200); do
      n=$(head -n 1 "$E2E_DIR/display" 2>/dev/null)
      [ -n "$n" ] && break
      sleep 0.05
    done
    [ -n "$n" ] || fail "Xvfb did not start"
    OUTER_DISPLAY=":$n"
    backend=(--backend=x11-backend.so --use-pixman)
  fi
  printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' >"$RUNTIME/weston.ini"
  WAYLAND_DISPLAY=wl-quobex-$RANDOM$RANDOM
  env -u WAYLAND_DISPLAY DISPLAY="${OUTER_DISPLAY:-}" XDG_RUNTIME_DIR="$RUNTIME" \
    weston "${backend[@]}" --config="$RUNTIME/weston.ini" --socket="$WAYLAND_DISPLAY" \
    --width=$((WIDTH / OUTPUT_SCALE)) --height=$((HEIGHT / OUTPUT_SCALE)) \
    --scale="$OUTPUT_SCALE" --debug >"$E2E_DIR/compositor.log" 2>&1 &
  E2E_PIDS+=($!)
  export XDG_RUNTIME_DIR=$RUNTIME WAYLAND_DISPLAY
  for i in $(seq 100); do
    [ -S "$RUNTIME/$WAYLAND_DISPLAY" ] && break
    sleep 0.1
  done
  [ -S "$RUNTIME/$WAYLAND_DISPLAY" ] || { tail -n 20 "$E2E_DIR/compositor.log" >&2; fail "weston did not start"; }
  [ "$COMPOSITOR" = weston-x11 ] && pointer move 0 0
  # The empty desktop, once the shell has drawn it: two shots in a row the same.
  local previous="" now
  for i in $(seq 40); do
    screen_shot "$E2E_DIR/empty.png"
    now=$(convert "$E2E_DIR/empty.png" rgb:- | md5sum)
    [ "$now" = "$previous" ] && return 0
    previous=$now
    sleep 0.25
  done
  fail "weston's desktop never settled"
}

# The whole screen, in physical pixels.
screen_shot() {
  local dir
  dir=$(mktemp -d "$E2E_DIR/shot.XXXXXX")
  (cd "$dir" && timeout 10 weston-screenshooter) || fail "weston's screenshooter failed"
  mv "$dir"/*.png "$1" && rmdir "$dir"
}

# The game's window: "x y width height" in physical pixels, empty when it is not shown.
# Found first on a shot brought down eightfold, where an opening drops the cursor, then
# exactly within that place (and a margin).
window_state() {
  screen_shot "$E2E_DIR/now.png"
  convert "$E2E_DIR/now.png" "$E2E_DIR/empty.png" -compose difference -composite \
    -colorspace gray -threshold 0 "$E2E_DIR/diff.png"
  local x y w h
  read -r x y w h <<<"$(convert "$E2E_DIR/diff.png" -sample 12.5% -morphology Open Square:2 \
    -trim -format '%X %Y %w %h' info: 2>/dev/null | tr -d +)"
  [ -n "$w" ] && ((w > 1)) || return 0
  x=$((x * 8 - 16)) y=$((y * 8 - 16)) w=$((w * 8 + 32)) h=$((h * 8 + 32))
  ((x < 0)) && x=0
  ((y < 0)) && y=0
  convert "$E2E_DIR/diff.png" -crop "${w}x$h+$x+$y" -trim -format '%X %Y %w %h\n' info: |
    tr -d + | awk '$3 > 1 { print $1 + 0, $2 + 0, $3, $4 }'
}

# The window's picture in physical pixels, for the scale check.
window_shot() {
  local x y w h
  read -r x y w h <<<"$(window_state)"
  convert "$E2E_DIR/now.png" -crop "${w}x$h+$x+$y" +repage "$1"
}

# Pointer and keys: the outer X server's, on the X11 backend (its window fills the screen).
pointer() {
  case "$1" in
    move) DISPLAY=$OUTER_DISPLAY xdotool mousemove "$2" "$3" ;;
    press) DISPLAY=$OUTER_DISPLAY xdotool mousedown 1 ;;
    release) DISPLAY=$OUTER_DISPLAY xdotool mouseup 1 ;;
    key) DISPLAY=$OUTER_DISPLAY xdotool key "$2" ;;
  esac
}

# weston moves the window from where the button went down: the whole drag is in the move.
check_drag() {
  (($1 >= 49 && $1 <= 51 && $2 >= 39 && $2 <= 41)) ||
    fail "the drag of +50,+40 in five steps moved the window by $1,$2"
  pass "$COMPOSITOR: a drag of +50,+40 in five steps moves the window by $1,$2"
}
