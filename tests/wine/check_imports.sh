#!/usr/bin/env bash
# The Windows executable must start on any Windows without anything installed beside it:
# every DLL it imports is one that Windows itself has (libpng, zlib, the C++ runtime and
# winpthread are linked in). Usage: check_imports.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1
program=$2

# Part of every Windows since Vista (msvcrt is the C runtime MinGW links against).
system_dlls=(kernel32.dll user32.dll gdi32.dll winmm.dll shell32.dll advapi32.dll msvcrt.dll
  ole32.dll xinput1_4.dll xinput9_1_0.dll)

imports=$("$objdump" -p "$program" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p')
if [ -z "$imports" ]; then
  echo "no import table read from $program" >&2
  exit 1
fi
failed=0
for dll in $imports; do
  if printf '%s\n' "${system_dlls[@]}" | grep -qixF "$dll"; then
    echo "imports $dll"
  else
    echo "imports $dll, which Windows does not have by itself" >&2
    failed=1
  fi
done
exit "$failed"
