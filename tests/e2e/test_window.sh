#!/usr/bin/env bash
# The game window under a real window manager: placement, title and class, no frame,
# always on top, dragging, the minimise and close buttons, and closing from the manager.
source "$(dirname "$0")/lib.sh"
e2e_start_display

e2e_start_game
read -r x y <<<"$(e2e_window_position)"
[ "$x $y" = "352 264" ] || fail "window at $x $y, expected 352 264"
geometry=$(xwininfo -id "$GAME_WINDOW" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "320x240" ] || fail "window is $geometry"
pass "320x240 window centred at 352,264"

xprop -id "$GAME_WINDOW" WM_NAME | grep -q '"Quobex 2"' || fail "title: $(xprop -id "$GAME_WINDOW" WM_NAME)"
xprop -id "$GAME_WINDOW" WM_CLASS | grep -q '"quobex2"' || fail "class: $(xprop -id "$GAME_WINDOW" WM_CLASS)"
xprop -id "$GAME_WINDOW" _NET_WM_ICON | grep -q 'Icon (48 x 48)' || fail "no window icon"
pass "title, class and icon"

# Undecorated: the window manager reports no frame around it.
extents=$(xprop -id "$GAME_WINDOW" _NET_FRAME_EXTENTS 2>/dev/null | sed 's/.*= //')
[ -z "$extents" ] || [ "$extents" = "0, 0, 0, 0" ] || fail "frame extents $extents"
xprop -id "$GAME_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "not above: $(xprop -id "$GAME_WINDOW" _NET_WM_STATE)"
pass "no frame, above other windows"

# While another window is active the picture is grey; it comes back when the game is.
xmessage -center "another window" >/dev/null 2>&1 &
E2E_PIDS+=($!)
other=""
for i in $(seq 50); do
  other=$(xdotool search --name '^xmessage$' 2>/dev/null | head -n 1)
  [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || fail "the other window did not appear"
xdotool windowactivate --sync "$other" 2>/dev/null
sleep 0.5
e2e_screenshot "$E2E_DIR/inactive.png"
[ "$(e2e_coloured_pixels "$E2E_DIR/inactive.png")" = 0 ] || fail "the inactive window is not grey"
xdotool windowactivate --sync "$GAME_WINDOW" 2>/dev/null
sleep 0.5
e2e_screenshot "$E2E_DIR/active.png"
[ "$(e2e_coloured_pixels "$E2E_DIR/active.png")" -gt 10000 ] || fail "the active window is grey"
pass "grey while another window is active, in colour again when the game is"

# A drag from window point (150, 120) by (+100, +50) moves the window by exactly that.
xdotool mousemove $((352 + 150)) $((264 + 120)) && sleep 0.2
xdotool mousedown 1 && sleep 0.2
for step in 1 2 3 4 5; do
  xdotool mousemove $((352 + 150 + 20 * step)) $((264 + 120 + 10 * step))
  sleep 0.05
done
sleep 0.2
xdotool mouseup 1 && sleep 0.4
read -r x y <<<"$(e2e_window_position)"
[ "$x $y" = "452 314" ] || fail "after the drag the window is at $x $y, expected 452 314"
pass "drag moves the window by (+100, +50)"

# The minimise button: columns 296..305, lines 2..11.
e2e_click 300 6
sleep 0.5
state=$(xprop -id "$GAME_WINDOW" _NET_WM_STATE WM_STATE 2>/dev/null)
grep -q -E '_NET_WM_STATE_HIDDEN|Iconic' <<<"$state" || fail "not minimised: $state"
pass "minimise button"

# The close button ends the process with status 0 within 2 seconds.
xdotool windowmap "$GAME_WINDOW" 2>/dev/null; wmctrl -i -a "$GAME_WINDOW" 2>/dev/null; sleep 0.5
read -r x y <<<"$(e2e_window_position)"
# A double-click just before: its second press is handled before its release, so no
# release goes missing and the close button's own press and release both count.
xdotool mousemove $((x + 150)) $((y + 150)) click --repeat 2 --delay 60 1
sleep 0.1
e2e_click 312 6
e2e_wait_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "close button: status $EXIT_STATUS"
pass "close button ends the game with status 0"

# Closing through the window manager does the same.
e2e_start_game
wmctrl -i -c "$GAME_WINDOW"
e2e_wait_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "window manager close: status $EXIT_STATUS"
pass "closing from the window manager ends the game with status 0"
