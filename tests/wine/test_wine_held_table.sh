#!/usr/bin/env bash
# The Windows game under Wine, for a user called "Ωμέγα" whose %APPDATA% (C:\users\Ωμέγα\
# AppData\Roaming) the ANSI code page cannot spell, with a table that holds older entries.
# Once the game has read it, another program (hold_file) holds "hiscores" open without
# sharing, so that the game can neither read it again nor save, and a folder has taken the
# journal's name beside the table. A record is entered all the same: the table after the
# name, and High Scores opened from the menu, show the older entries with the new record
# among them (the last table read, merged with the session's records), and the file stays
# as it was. The player quits: the record waits in the journal under the user's data
# folder, and the exit says so, naming that folder. Once the table and its folder are free
# again, the next start puts the record into the table beside the older entries and removes
# that journal.
# Usage: test_wine_held_table.sh WINE_RUN QUOBEX2_EXE HOLD_FILE_EXE
hold_file=$(readlink -f "$3")
# Wine names the user's profile folder after $USER when it makes the prefix.
export USER=Ωμέγα LOGNAME=Ωμέγα
source "$(dirname "$0")/wine_lib.sh"

python3 "$writer" "$run/hiscores" "5 1 90000 Ada" "5 2 80000 Bořek" || fail "cannot write the table"
before=$(md5sum <"$run/hiscores")
mkdir "$run/hiscores.quobex2-journal"
wine_start_game "$run"
data=$WINEPREFIX/drive_c/users/$USER/AppData/Roaming
[ -d "$data" ] || fail "the prefix has no folder $data"
e2e_keys Down Down Return
sleep 0.5
e2e_screenshot "$E2E_DIR/read.png"
e2e_lit_text "$E2E_DIR/read.png" 40 120 "2. Bořek" || fail "High Scores does not show the table in the file"
e2e_keys space
sleep 0.4
pass "the game read the table: High Scores shows its entries"

wine_start_holder "$hold_file" hiscores '..\release'
xdotool windowactivate --sync "$GAME_WINDOW" 2>/dev/null
sleep 0.3
e2e_play_to_name_entry
xdotool type --delay 150 "Neu"
e2e_keys Return
sleep 2
e2e_screenshot "$E2E_DIR/entered.png"
for line in "150 1. Ada" "120 2. Bořek" "90 3. Neu"; do
  e2e_lit_text "$E2E_DIR/entered.png" 40 "${line%% *}" "${line#* }" ||
    fail "the table after the name does not show \"${line#* }\" while the file is held"
done
[ "$(md5sum <"$run/hiscores")" = "$before" ] || fail "the held file was changed"
pass "the table after the name shows the older entries and the new record; the held file is as it was"

e2e_keys space
sleep 0.4
e2e_keys Down Down Return
sleep 0.5
e2e_screenshot "$E2E_DIR/menu_scores.png"
for line in "150 1. Ada" "120 2. Bořek" "90 3. Neu"; do
  e2e_lit_text "$E2E_DIR/menu_scores.png" 40 "${line%% *}" "${line#* }" ||
    fail "High Scores from the menu does not show \"${line#* }\" while the file is held"
done
pass "High Scores from the menu shows them too while the file is held"

e2e_keys space
sleep 0.4
e2e_keys Up Return
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "quit with status $EXIT_STATUS"
journals=("$data/Quobex 2"/hiscores-*.quobex2-journal)
[ -f "${journals[0]}" ] || fail "no journal in the data folder: $(ls -R "$data")"
grep -q Neu "${journals[0]}" || fail "the journal in the data folder does not hold the record"
name=$(basename "${journals[0]}")
expected="quobex2: 1 high-score record of this game could not be saved to $(wine_path "$run")\\hiscores yet; kept in C:\\users\\Ωμέγα\\AppData\\Roaming\\Quobex 2\\$name for the next start"
# (Either separator between the folder and the journal's name.)
tr -d '\r' <"$E2E_DIR/game.log" | tr / '\\' | grep -qxF "$expected" ||
  fail "the exit does not say where the record waits: $(cat "$E2E_DIR/game.log")"
[ "$(md5sum <"$run/hiscores")" = "$before" ] || fail "the held file was changed"
pass "the record waits in the data folder of a user whose name the ANSI code page cannot spell: $expected"

wine_release_holder
rmdir "$run/hiscores.quobex2-journal"
wine_start_game "$run"
e2e_wait_on_disk "$run/hiscores" '^5 3 [0-9]* Neu$' "the next start did not put the record into the table"
for i in $(seq 50); do
  [ -e "${journals[0]}" ] || break
  sleep 0.1
done
[ -e "${journals[0]}" ] && fail "the journal in the data folder is still there after the merge"
[ "$(ls -A "$run")" = hiscores ] || fail "left beside the table: $(ls -A "$run")"
python3 "$reader" "$run/hiscores" | head -n 2 | tr '\n' ' ' | grep -qx '5 1 90000 Ada 5 2 80000 Bořek ' ||
  fail "the merge lost an older entry: $(python3 "$reader" "$run/hiscores")"
pass "the next start put the record into the table beside the older entries and removed the data folder's journal"

e2e_quit_all_saved
pass "the game quits with status 0"
