#!/usr/bin/env bash
# The Windows game under Wine, on Xvfb with openbox, played as a player would: quobex2.exe
# started in an empty folder shows its 320x240 window titled "Quobex 2", centred, kept on
# top and with its icon, and the main menu where the Linux game draws it; a press drags the
# window while frames keep coming, a press that does not move it clicks, and so does a 1 ms
# tap, after which the window stays put as the pointer moves on; a game played by
# keys to "Game Over" and a name with Czech letters typed on a Czech keyboard while another
# program holds "hiscores" open without sharing: the table shows it at once, and once that
# program lets go the game saves a "hiscores" that a reader written apart from the game
# (tests/tools/read_hiscores.py) accepts, with nothing else left in the folder, and that the
# Linux game (when given) shows after a restart; every sound that reached ALSA (routed to files by an .asoundrc in the test's
# HOME) is the data of one of the WAVE resources, the last one the game's end; the close
# button ends the program with status 0.
# Usage: test_wine_game.sh WINE_RUN QUOBEX2_EXE HOLD_FILE_EXE [LINUX_QUOBEX2]
wine_run=$(readlink -f "$1")
exe=$(readlink -f "$2")
hold_file=$(readlink -f "$3")
linux_game=${4:+$(readlink -f "$4")}
here=$(cd "$(dirname "$0")" && pwd)
set -- "$exe"
source "$here/../e2e/lib.sh"
reader=$here/../tools/read_hiscores.py
resources=$here/../../resources

export WINEPREFIX=$E2E_DIR/wine
trap 'wineserver -k 2>/dev/null; e2e_cleanup' EXIT

# ALSA's default device writes each sound opened on it to a file of its own.
export HOME=$E2E_DIR/home
mkdir -p "$HOME/sounds"
cat >"$HOME/capture.sh" <<CAPTURE
#!/bin/sh
exec cat >"$HOME/sounds/\$(date +%s%N).raw"
CAPTURE
chmod +x "$HOME/capture.sh"
cat >"$HOME/.asoundrc" <<ASOUNDRC
pcm.!default {
  type file
  slave.pcm "null"
  file "|$HOME/capture.sh"
  format "raw"
}
ASOUNDRC

e2e_start_display
# A Czech keyboard, whose keys type the name's letters: Wine reads the layout as it starts.
setxkbmap -layout cz || fail "setxkbmap cz failed"
run=$E2E_DIR/run
mkdir -p "$run"
(cd "$run" && exec "$wine_run" "$exe") >"$E2E_DIR/game.log" 2>&1 &
GAME_PID=$!
e2e_wait_for_wine_window 30 || fail "no 320x240 window titled \"Quobex 2\" ($(cat "$E2E_DIR/game.log"))"
sleep 2
xwininfo -id "$GAME_WINDOW" | grep -q 'Height: 240' || fail "the window is not 240 lines high"
read -r x y <<<"$(e2e_window_position)"
[ "$x $y" = "352 264" ] || fail "the window is at $x $y, not centred on the 1024x768 screen"
xprop -id "$GAME_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the window is not kept on top"
xprop -id "$GAME_WINDOW" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window has no icon"
pass "a 320x240 window titled \"Quobex 2\", centred and on top, with the program's icon"

e2e_screenshot "$E2E_DIR/menu.png"
e2e_lit_text "$E2E_DIR/menu.png" 70 150 "New Game" || fail "the menu with \"New Game\" selected is not shown"
e2e_lit_text "$E2E_DIR/menu.png" 70 90 "High Scores" && fail "\"High Scores\" is lit before it is selected"
pass "the main menu is where the Linux game draws it"

# Presses the left button at window point ($1, $2), moves the pointer by ($3, $4) and lets
# go; slow enough that the window manager takes the move loop's press as a drag.
hold_and_move() {
  local wx wy
  read -r wx wy <<<"$(e2e_window_position)"
  xdotool mousemove $((wx + $1)) $((wy + $2))
  sleep 0.2
  xdotool mousedown 1
  sleep 0.3
  if [ "$3 $4" != "0 0" ]; then
    # The move loop holds the window thread; the game thread still shows its frames (the
    # water of the menu keeps moving).
    e2e_screenshot "$E2E_DIR/held1.png"
    sleep 0.5
    e2e_screenshot "$E2E_DIR/held2.png"
    [ "$(compare -metric AE "$E2E_DIR/held1.png" "$E2E_DIR/held2.png" null: 2>&1)" != 0 ] ||
      fail "no new frame was shown while the button was held for the move"
    xdotool mousemove_relative -- $(($3 / 2)) $(($4 / 2))
    sleep 0.2
    xdotool mousemove_relative -- $(($3 - $3 / 2)) $(($4 - $4 / 2))
    sleep 0.3
  fi
  xdotool mouseup 1
  sleep 0.5
}

hold_and_move 160 200 60 40
read -r x y <<<"$(e2e_window_position)"
[ "$x $y" = "412 304" ] || fail "dragged by (60, 40), the window is at $x $y"
e2e_screenshot "$E2E_DIR/moved.png"
e2e_lit_text "$E2E_DIR/moved.png" 70 150 "New Game" || fail "the menu is not shown after the move"
# A press that does not move the window is a click: on "High Scores", it opens the table.
hold_and_move 100 140 0 0
e2e_screenshot "$E2E_DIR/clicked.png"
e2e_lit_text "$E2E_DIR/clicked.png" 40 180 "Level 5  - High Scores" || fail "a click on \"High Scores\" does not open the table"
e2e_keys space
sleep 0.4
pass "a press drags the window, with frames shown meanwhile; one that does not move it clicks"

# A tap of a millisecond, as a touchpad gives, is a click as well, and leaves no move loop
# behind: the window stays when the pointer moves on, and the next key still reaches it.
read -r x y <<<"$(e2e_window_position)"
xdotool mousemove $((x + 100)) $((y + 140))
sleep 0.2
xdotool mousedown 1
sleep 0.001
xdotool mouseup 1
sleep 0.5
e2e_screenshot "$E2E_DIR/tapped.png"
e2e_lit_text "$E2E_DIR/tapped.png" 40 180 "Level 5  - High Scores" || fail "a 1 ms tap on \"High Scores\" does not open the table"
xdotool mousemove $((x + 160)) $((y + 180))
sleep 0.2
xdotool mousemove $((x + 230)) $((y + 200))
sleep 0.5
[ "$(e2e_window_position)" = "$x $y" ] || fail "the window followed the pointer after a tap: $(e2e_window_position)"
e2e_keys space
sleep 0.4
e2e_screenshot "$E2E_DIR/back.png"
e2e_lit_text "$E2E_DIR/back.png" 70 150 "New Game" || fail "a key after the tap does not return to the menu"
pass "a 1 ms tap selects \"High Scores\"; the window stays when the pointer then moves"

xdotool windowactivate --sync "$GAME_WINDOW" 2>/dev/null
e2e_keys Return
sleep 0.5
e2e_drop_until_game_over
pass "a game played by keys to \"Game Over\""

name="Dvořák"
e2e_keys Return
sleep 0.4
# Another program holds the table open without sharing, from before the name is typed.
(cd "$run" && exec "$wine_run" "$hold_file" hiscores '..\release') >"$E2E_DIR/hold.log" 2>&1 &
HOLD_PID=$!
E2E_PIDS+=("$HOLD_PID")
for i in $(seq 200); do [ -e "$E2E_DIR/release.held" ] && break; sleep 0.05; done
[ -e "$E2E_DIR/release.held" ] || fail "hold_file did not take the table ($(cat "$E2E_DIR/hold.log"))"
xdotool windowactivate --sync "$GAME_WINDOW" 2>/dev/null
sleep 0.3
xdotool type --delay 150 "$name"
sleep 0.3
e2e_keys Return
sleep 2
e2e_screenshot "$E2E_DIR/scores.png"
e2e_lit_text "$E2E_DIR/scores.png" 40 150 "1. $name" || fail "the table does not show \"1. $name\""
python3 "$reader" "$run/hiscores" >/dev/null 2>&1 && fail "a table was saved over a file held without sharing"
pass "\"$name\" shown in the table while another program holds hiscores without sharing"

touch "$E2E_DIR/release"
wait "$HOLD_PID" 2>/dev/null
saved=""
for i in $(seq 100); do
  python3 "$reader" "$run/hiscores" >"$E2E_DIR/table.txt" 2>/dev/null &&
    grep -q "^5 1 [0-9]* $name\$" "$E2E_DIR/table.txt" && saved=yes && break
  sleep 0.1
done
[ -n "$saved" ] || fail "not saved 10 s after the file was let go: $(cat "$E2E_DIR/table.txt")"
[ "$(ls -A "$run")" = hiscores ] || fail "left beside the table: $(ls -A "$run")"
pass "\"$name\" saved once the file is let go, read by the independent reader; nothing beside the table"

e2e_keys space
sleep 0.4
e2e_click 312 6
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "the close button: status $EXIT_STATUS"
pass "the close button ends the program with status 0"

# Each sound is the data chunk of a WAVE resource as the resource holds it: whole (the
# output may add silence to fill its last period), or its beginning when the next sound
# cut it off. All-silent ones are the start-up's warm-up. The last is the game's end,
# whole. (Pieces dropped down the middle never complete a row, so the one compressed
# sound, whose data reaches the output decoded, does not play.)
python3 - "$resources" "$HOME"/sounds/*.raw <<'PY' || fail "a sound is not one of the resources"
import glob, os, struct, sys
def pcm_data(path):
    b = open(path, "rb").read()
    fmt, i = None, 12
    while i + 8 <= len(b):
        cid, n = b[i:i + 4], struct.unpack("<I", b[i + 4:i + 8])[0]
        if cid == b"fmt ":
            fmt = struct.unpack("<H", b[i + 8:i + 10])[0]
        if cid == b"data":
            return b[i + 8:i + 8 + n] if fmt == 1 else None
        i += 8 + n + (n & 1)
waves = {os.path.basename(p): pcm_data(p) for p in glob.glob(sys.argv[1] + "/*.wav")}
heard = []
for capture in sys.argv[2:]:
    got = open(capture, "rb").read()
    sound = got.rstrip(b"\0")
    if not sound:
        continue
    whole = [n for n, d in waves.items()
             if d and got.startswith(d) and not got[len(d):].strip(b"\0")]
    cut = [n for n, d in waves.items() if d and d.startswith(sound)]
    if not whole and not cut:
        print("a sound of %d bytes is none of the resources" % len(got), file=sys.stderr)
        sys.exit(1)
    heard.append(whole[0] if whole else cut[0] + " (cut off)")
print("sounds heard:", " ".join(heard))
sys.exit(0 if heard and heard[-1] == "gameover.wav" and any(h.startswith("land") for h in heard) else 1)
PY
pass "every sound played is a WAVE resource byte for byte, landings and the game's end among them"

if [ -n "$linux_game" ]; then
  E2E_GAME=$linux_game
  e2e_start_game "$run"
  e2e_keys Down Down Return
  sleep 0.4
  e2e_screenshot "$E2E_DIR/linux_scores.png"
  e2e_lit_text "$E2E_DIR/linux_scores.png" 40 150 "1. $name" ||
    fail "the Linux game does not show \"1. $name\" from the file saved on Windows"
  e2e_keys space
  sleep 0.3
  e2e_keys Up Return
  e2e_wait_exit 5
  [ "$EXIT_STATUS" = 0 ] || fail "the Linux game quit with status $EXIT_STATUS"
  pass "the Linux game shows the table saved on Windows"
fi
