#!/usr/bin/env bash
# The setup program under Wine, in a Wine prefix of its own: a silent install puts the
# game, its licence and README and an uninstaller into Program Files, a Start-menu shortcut
# that passes --user-data, and an entry in Add/Remove Programs; the installed game started
# as the shortcut starts it shows its window, makes %APPDATA%\Quobex 2, saves a game's record
# there and ends with status 0 through its close button; the silent uninstall removes the
# program files and the shortcut. The texts, there and in the zip, end their lines in CR LF.
# Usage: test_install.sh BUILD_DIR CPACK WINE_RUN
build=$(readlink -f "$1")
cpack=$2
wine_run=$(readlink -f "$3")
# The display helpers of the end-to-end tests (their game argument is not used here).
set -- "$build/app/quobex2.exe"
source "$(dirname "$0")/../e2e/lib.sh"

export WINEPREFIX=$E2E_DIR/wine
# The prefix's wineserver stays up between runs (tools/wine-run): it ends with the test.
trap 'wineserver -k 2>/dev/null; e2e_cleanup' EXIT
# The package, made afresh from this build.
"$cpack" -G NSIS -B "$E2E_DIR/package" --config "$build/CPackConfig.cmake" >"$E2E_DIR/cpack.log" 2>&1 ||
  { cat "$E2E_DIR/cpack.log" >&2; fail "cpack -G NSIS"; }
setup=$(ls "$E2E_DIR"/package/quobex2-*-setup.exe 2>/dev/null | head -n 1)
[ -n "$setup" ] || fail "no setup program in $E2E_DIR/package"

e2e_start_display
"$wine_run" "$setup" /S || fail "the silent install ended with status $?"
programs="$WINEPREFIX/drive_c/Program Files/Quobex 2"
for file in quobex2.exe LICENSE.txt README.txt Uninstall.exe; do
  [ -f "$programs/$file" ] || fail "not installed: $file ($(ls "$programs" 2>&1 | tr '\n' ' '))"
done
pass "installed into Program Files"

# The texts have Windows' line ends, in the installer and in the zip alike: every line
# ends in CR LF.
crlf_only='import sys
for name in sys.argv[1:]:
    data = open(name, "rb").read()
    if data.count(b"\n") == 0 or data.count(b"\n") != data.count(b"\r\n"):
        sys.exit(name + ": lines not all ending in CR LF")'
python3 -c "$crlf_only" "$programs/LICENSE.txt" "$programs/README.txt" || fail "installed texts with bare LF"
"$cpack" -G ZIP -B "$E2E_DIR/zip" --config "$build/CPackConfig.cmake" >"$E2E_DIR/cpack-zip.log" 2>&1 ||
  { cat "$E2E_DIR/cpack-zip.log" >&2; fail "cpack -G ZIP"; }
mkdir -p "$E2E_DIR/unzipped"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$(ls "$E2E_DIR"/zip/quobex2-*.zip | head -n 1)" "$E2E_DIR/unzipped" || fail "cannot unpack the zip"
python3 -c "$crlf_only" "$E2E_DIR/unzipped/LICENSE.txt" "$E2E_DIR/unzipped/README.txt" || fail "zipped texts with bare LF"
pass "LICENSE.txt and README.txt end their lines in CR LF, installed and in the zip"

# The shortcut (of all users or of this one) starts the installed game with --user-data.
shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Quobex 2/Quobex 2.lnk' | head -n 1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut"
python3 - "$shortcut" <<'PY' || fail "the shortcut does not start quobex2.exe with --user-data"
import sys
data = open(sys.argv[1], "rb").read()
def has(text):
    return text.encode("utf-16-le") in data or text.encode("latin-1") in data
sys.exit(0 if has("--user-data") and has("quobex2.exe") else 1)
PY
pass "Start-menu shortcut passes --user-data"

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quobex 2'
"$wine_run" reg query "$key" /v UninstallString 2>/dev/null | tr -d '\r' | grep -q 'Uninstall.exe' ||
  fail "no uninstaller in Add/Remove Programs"
pass "listed in Add/Remove Programs"

# Started as the shortcut starts it, from a folder that is not its own.
appdata=$("$wine_run" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
appdata_unix=$(WINEPREFIX=$WINEPREFIX winepath -u "$appdata" 2>/dev/null)
mkdir -p "$E2E_DIR/elsewhere"
(cd "$E2E_DIR/elsewhere" && exec "$wine_run" "$programs/quobex2.exe" --user-data) >"$E2E_DIR/game.log" 2>&1 &
GAME_PID=$!
e2e_wait_for_wine_window 20 || fail "the installed game's window did not appear"
[ -d "$appdata_unix/Quobex 2" ] || fail "no data folder $appdata\\Quobex 2"
pass "the installed game shows its window and makes its data folder"
sleep 2
xdotool windowactivate --sync "$GAME_WINDOW" 2>/dev/null
e2e_keys Return
sleep 0.5
e2e_drop_until_game_over
e2e_keys Return
sleep 0.4
xdotool type --delay 120 "Installed"
e2e_keys Return
sleep 0.6
python3 "$(dirname "$0")/../tools/read_hiscores.py" "$appdata_unix/Quobex 2/hiscores" >"$E2E_DIR/table.txt" ||
  fail "no hiscores the reader accepts in $appdata\\Quobex 2"
grep -q ' Installed$' "$E2E_DIR/table.txt" || fail "the saved table: $(cat "$E2E_DIR/table.txt")"
[ ! -e "$E2E_DIR/elsewhere/hiscores" ] || fail "hiscores saved in the working directory too"
pass "a record is saved in $appdata\\Quobex 2\\hiscores"
e2e_keys space
sleep 0.4
e2e_click 312 6
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "close button: status $EXIT_STATUS"
pass "the installed game ends with status 0 through its close button"

# The uninstaller copies itself elsewhere and returns at once: wait for its work.
"$wine_run" "$programs/Uninstall.exe" /S || fail "the silent uninstall ended with status $?"
for i in $(seq 300); do
  [ ! -e "$programs/quobex2.exe" ] && [ ! -e "$shortcut" ] && break
  sleep 0.1
done
[ ! -e "$programs/quobex2.exe" ] || fail "the uninstaller left quobex2.exe"
[ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
[ -f "$appdata_unix/Quobex 2/hiscores" ] || fail "the uninstaller removed the player's scores"
pass "uninstalled, the scores kept"
