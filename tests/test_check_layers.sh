#!/usr/bin/env bash
# The layer check against the ways a layer is broken: each violation below is planted in a
# scratch copy of the tree, and tests/check_layers.sh must reject it, naming the file; the
# copy as it is must pass. Those the compiler can see are compiled against game/'s view of
# the tree (cmake/Layers.cmake), which must refuse them too, while an include game/ may
# make compiles.
#   test_check_layers.sh SOURCE_DIR CXX_COMPILER LAYER_VIEWS_DIR
src=${1:?usage: test_check_layers.sh SOURCE_DIR CXX_COMPILER LAYER_VIEWS_DIR}
cxx=${2:?}
views=${3:?}
scratch=$(mktemp -d /tmp/quobex2-layers.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

mkdir "$scratch/clean"
tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$scratch/clean" -xf -
if ! out=$(bash "$scratch/clean/tests/check_layers.sh" "$scratch/clean" 2>&1); then
  fail "the tree itself is rejected: $out"
fi

# name | file to write (from the root) | its content
violations=(
  "an app header in angle brackets|game/planted.cpp|#include <app/program.h>"
  "an indented app include|game/planted.cpp|  #  include \"app/program.h\""
  "an app include climbing out of game/|game/planted.cpp|#include \"../app/program.h\""
  "a .hpp header of game/ that includes app/|game/planted.hpp|#include \"app/program.h\""
  "a new top-level folder that includes app/|newmodule/planted.cpp|#include \"app/program.h\""
  "the headless test double from game code|game/planted.cpp|#include \"platform/headless/headless.h\""
  "the SDL implementation from game code|game/planted.cpp|#include \"platform/sdl/sdl.h\""
  "Xlib outside platform/|screen/planted.cpp|#include <X11/Xlib.h>"
  "POSIX files in the score file's screen|frontend/planted.cpp|#include <unistd.h>"
)
for violation in "${violations[@]}"; do
  IFS='|' read -r name file content <<<"$violation"
  copy="$scratch/$RANDOM$RANDOM"
  cp -a "$scratch/clean" "$copy"
  mkdir -p "$(dirname "$copy/$file")"
  printf '%s\n' "$content" >"$copy/$file"
  if out=$(bash "$copy/tests/check_layers.sh" "$copy" 2>&1); then
    fail "$name: let through"
  elif ! grep -q "$file" <<<"$out"; then
    fail "$name: rejected without naming $file: $out"
  else
    echo "ok: $name: $(head -n 1 <<<"$out")"
  fi
  rm -rf "$copy"
done

# What the compiler refuses in game/'s view, and what it takes there.
# Compiled from the scratch directory: a quoted include of source read from standard input
# is looked up in the working directory first, which must not be the source tree.
compiles() { (cd "$scratch" && printf '%s\n' "$1" | "$cxx" -std=c++20 -fsyntax-only -I "$views/game" -x c++ - 2>/dev/null); }
for include in '#include <app/program.h>' '  #  include "app/program.h"' '#include "frontend/main_menu.h"' \
               '#include "platform/headless/headless.h"' '#include "platform/sdl/sdl.h"'; do
  if compiles "$include"; then fail "game/'s view compiles $include"; else echo "ok: game/'s view refuses $include"; fi
done
compiles '#include "screen/mouse.h"
#include "platform/window.h"' || fail "game/'s view refuses what game/ may include"

exit "$failed"
