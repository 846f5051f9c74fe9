#!/usr/bin/env bash
# Runs a Windows test program that opens windows: under Wine, on a display of its own
# (Xvfb with openbox, as the end-to-end tests have it), in a Wine prefix of its own whose
# desktop belongs to that display. Usage: run_with_display.sh WINE_RUN PROGRAM.exe [ARGUMENT...]
wine_run=$(readlink -f "$1")
shift
program=$1
# The display helpers of the end-to-end tests (their game argument is the program).
source "$(dirname "$0")/../e2e/lib.sh"
export WINEPREFIX=$E2E_DIR/wine
trap 'wineserver -k 2>/dev/null; e2e_cleanup' EXIT
e2e_start_display
"$wine_run" "$program" "${@:2}"
