#!/usr/bin/env bash
# Only platform/ may include SDL: everything else must build and run without a display.
cd "$1" || exit 2
found=$(grep -rn -E '#\s*include\s*[<"]SDL' --include='*.cpp' --include='*.h' \
  app imaging effects game frontend resources tools tests bench 2>/dev/null | grep -v '^tests/sdl/')
if [ -n "$found" ]; then
  echo "SDL included outside platform/:"
  echo "$found"
  exit 1
fi
echo "SDL is included only in platform/"
