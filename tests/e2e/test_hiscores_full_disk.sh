#!/usr/bin/env bash
# The game's directory on a full file system (a small tmpfs of its own): a record entered
# then stays on screen, and is written once space is freed, within the session.
source "$(dirname "$0")/lib.sh"
run=$E2E_DIR/run
mkdir -p "$run"
if ! mount -t tmpfs -o size=256k,mode=0755 quobex2-full "$run" 2>/dev/null; then
  echo "skipped: cannot mount a tmpfs here (not root, or no mount permission in this container)"
  exit 0
fi
unmount() { umount -l "$run" 2>/dev/null; }
trap 'unmount; e2e_cleanup' EXIT
e2e_start_display
reader=$(dirname "$0")/../tools/read_hiscores.py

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
written=""
for i in $(seq 100); do
  python3 "$reader" "$run/hiscores" 2>/dev/null | grep -q '^5 1 [0-9]* Full$' && written=yes && break
  sleep 0.1
done
[ -n "$written" ] || fail "the record is not written 10 s after space was freed"
[ "$(ls -A "$run")" = hiscores ] || fail "left beside the table: $(ls -A "$run")"
pass "written once space is freed, nothing beside it"

e2e_keys space
sleep 0.3
e2e_keys Up Return
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "quit with status $EXIT_STATUS"
grep -q 'could not be saved' "$E2E_DIR/game.log" && fail "exit says a record is unsaved"
pass "quits with status 0, nothing said"
