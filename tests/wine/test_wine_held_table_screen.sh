#!/usr/bin/env bash
# The Windows game under Wine with a table that holds older entries: once the game has
# read it, another program (hold_file) holds "hiscores" open without sharing, so that the
# game can neither read it again nor save. A record is entered all the same; the table after
# the name, and High Scores opened from the menu, show the older entries with the new
# record among them (the last table read, merged with the session's records), and the file
# stays as it was. Once the program lets go, the game saves the three into the file.
# Usage: test_wine_held_table_screen.sh WINE_RUN QUOBEX2_EXE HOLD_FILE_EXE
hold_file=$(readlink -f "$3")
source "$(dirname "$0")/wine_lib.sh"

python3 "$writer" "$run/hiscores" "5 1 90000 Ada" "5 2 80000 Bořek" || fail "cannot write the table"
before=$(md5sum <"$run/hiscores")
wine_start_game "$run"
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
for line in "120 2. Bořek" "90 3. Neu"; do
  e2e_lit_text "$E2E_DIR/entered.png" 40 "${line%% *}" "${line#* }" ||
    fail "the table after the name does not show \"${line#* }\""
done
e2e_lit_text "$E2E_DIR/entered.png" 40 150 "1. Ada" || fail "the table after the name does not show \"1. Ada\""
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

wine_release_holder
e2e_wait_on_disk "$run/hiscores" '^5 3 [0-9]* Neu$' "not saved 10 s after the file was let go"
python3 "$reader" "$run/hiscores" | head -n 2 | tr '\n' ' ' | grep -qx '5 1 90000 Ada 5 2 80000 Bořek ' ||
  fail "the saved table lost an older entry: $(python3 "$reader" "$run/hiscores")"
pass "once the file is let go, the table in it holds the older entries and the record"

e2e_quit_all_saved
pass "the game quits with status 0"
