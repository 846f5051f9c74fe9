#!/usr/bin/env bash
# A click is a click however short, and a drag moves the window by exactly the pointer's
# way, through the window manager's own move (E2E_WM: openbox, or fluxbox for a second
# manager): a 1 ms tap on "High Scores" opens the table and leaves the window where it is
# when the pointer then moves; a drag of +50,+40 moves it by exactly that; the first click
# after the drag is not lost.
source "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_game
read -r wx wy <<<"$(e2e_window_position)"

table_shown() {
  e2e_screenshot "$E2E_DIR/table.png"
  e2e_lit_text "$E2E_DIR/table.png" 40 180 "Level 5  - High Scores"
}

# A tap of a millisecond, as a touchpad gives, on "High Scores".
xdotool mousemove $((wx + 100)) $((wy + 140))
sleep 0.2
xdotool mousedown 1
sleep 0.001
xdotool mouseup 1
sleep 0.4
table_shown || fail "a 1 ms tap on \"High Scores\" did not open the table"
xdotool mousemove $((wx + 160)) $((wy + 180))
sleep 0.1
xdotool mousemove $((wx + 220)) $((wy + 200))
sleep 0.4
[ "$(e2e_window_position)" = "$wx $wy" ] || fail "the window followed the pointer after the tap: $(e2e_window_position)"
pass "${E2E_WM:-openbox}: a 1 ms tap selects \"High Scores\" and the window stays when the pointer moves on"

# Back to the menu, then the drag.
e2e_keys space
sleep 0.3
xdotool mousemove $((wx + 150)) $((wy + 120))
sleep 0.2
xdotool mousedown 1
sleep 0.1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((wx + 150 + 5 * step)) $((wy + 120 + 4 * step))
  sleep 0.03
done
sleep 0.2
xdotool mouseup 1
sleep 0.4
read -r x y <<<"$(e2e_window_position)"
[ "$x $y" = "$((wx + 50)) $((wy + 40))" ] || fail "the drag of +50,+40 moved the window from $wx,$wy to $x,$y"
pass "${E2E_WM:-openbox}: a drag of +50,+40 moves the window by exactly that"

# The first click after the drag.
e2e_click 100 140
sleep 0.3
table_shown || fail "the first click after the drag was lost"
[ "$(e2e_window_position)" = "$x $y" ] || fail "the click after the drag moved the window"
pass "${E2E_WM:-openbox}: the first click after the drag selects \"High Scores\""
