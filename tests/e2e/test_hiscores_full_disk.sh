#!/usr/bin/env bash
# The game's directory on a full file system (a small tmpfs of its own): a record entered
# then stays on screen, and is written once space is freed, within the session.
source "$(dirname "$0")/lib.sh"
e2e_scores_setup
if ! mount -t tmpfs -o size=256k,mode=0755 quobex2-full "$run" 2>/dev/null; then
  echo "skipped: cannot mount a tmpfs here (not root, or no mount permission in this container)"
  exit 0
fi
unmount() { umount -l "$run" 2>/dev/null; }
trap 'unmount; e2e_cleanup' EXIT
e2e_start_display

e2e_start_game "$run"
e2e_play_to_name_entry
dd if=/dev/zero of="$run/filler" bs=4k 2>/dev/null
[ "$(df --output=avail -B1 "$run" | tail -n 1)" -lt 1500 ] || fail "the file system did not fill"
xdotool type --delay 120 "Full"
e2e_keys Return
sleep 3
e2e_screenshot "$E2E_DIR/entered.png"
e2e_lit_text "$E2E_DIR/entered.png" 40 150 "1. Full" || fail "the table does not show the record"
python3 "$reader" "$run/hiscores" >/dev/null 2>&1 && fail "a table was written on a full disk: $(ls -la "$run")"
pass "on the full disk the record stays on screen, nothing written"

rm -f "$run/filler"
e2e_wait_on_disk "$run/hiscores" '^5 1 [0-9]* Full$' "the record is not written 10 s after space was freed"
[ "$(ls -A "$run")" = hiscores ] || fail "left beside the table: $(ls -A "$run")"
pass "written once space is freed, nothing beside it"

e2e_quit_all_saved
pass "quits with status 0, nothing said"
