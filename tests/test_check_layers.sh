#!/usr/bin/env bash
# The layer check against the ways a layer is broken: each violation below is planted in a
# scratch copy of the tree (a file, and for one a link beside it), and tests/check_layers.sh
# must reject it, naming the file; the copy as it is must pass. Those a compiler can see are
# compiled against game/'s view of the tree (cmake/Layers.cmake), which must refuse them too,
# while an include game/ may make compiles, even one that climbs back into the view.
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

# The headers the violations reach for, taken from the tree as it is (the first of each
# folder), so that each names a file that exists and the compiler's refusal means something.
first_header() { (cd "$src" && find "$1" -maxdepth 1 -name '*.h' | sort | head -n 1); }
app=$(first_header app)
menu=$(first_header frontend)
sdl=$(first_header platform/sdl)
double=platform/headless/headless.h
for header in "$app" "$menu" "$sdl" "$double"; do
  [[ -n $header && -e $src/$header ]] || fail "a header to plant is missing: '$header'"
done

# name | file to write (from the root) | its content (printf %b: \n is a new line)
#   [| a link to make beside it | where the link points]
violations=(
  "an app header in angle brackets|game/planted.cpp|#include <$app>"
  "an indented app include|game/planted.cpp|  #  include \"$app\""
  "an app include climbing out of game/|game/planted.cpp|#include \"../$app\""
  "a .hpp header of game/ that includes app/|game/planted.hpp|#include \"$app\""
  "a new top-level folder that includes app/|newmodule/planted.cpp|#include \"$app\""
  "the headless test double from game code|game/planted.cpp|#include \"$double\""
  "the SDL implementation from game code|game/planted.cpp|#include \"$sdl\""
  "Xlib outside platform/|screen/planted.cpp|#include <X11/Xlib.h>"
  "POSIX files in the score file's screen|frontend/planted.cpp|#include <unistd.h>"
  "frontend/ reached from game/ through screen/..|game/planted.cpp|#include \"screen/../$menu\""
  "a Windows header in imaging/ behind #ifdef _WIN32|imaging/planted.cpp|#ifdef _WIN32\n#include <wingdi.h>\n#endif"
  "the dynamic loader in game code|game/planted.cpp|#include <dlfcn.h>"
  "frontend/ reached from game/ through a link in game/|game/planted.cpp|#include \"game/menu.h\"|game/menu.h|../$menu"
  "a folder inside platform/ without a row of its own|platform/extra/extra.h|#include <string>"
  "a system header in quotes outside platform/|effects/planted.cpp|#include \"SDL.h\""
  "an include through a macro|game/planted.cpp|#define MENU \"$menu\"\n#include MENU"
)
# Each is planted in the one copy and taken out again: none of them replaces a file.
copy="$scratch/clean"
for violation in "${violations[@]}"; do
  IFS='|' read -r name file content link target <<<"$violation"
  folder=$(dirname "$file")
  mkdir -p "$copy/$folder"
  printf '%b\n' "$content" >"$copy/$file"
  [ -z "$link" ] || ln -s "$target" "$copy/$link"
  if out=$(bash "$copy/tests/check_layers.sh" "$copy" 2>&1); then
    fail "$name: let through"
  elif ! grep -q "$file" <<<"$out"; then
    fail "$name: rejected without naming $file: $out"
  else
    echo "ok: $name: $(head -n 1 <<<"$out")"
  fi
  rm -f "$copy/$file" ${link:+"$copy/$link"}
  (cd "$copy" && rmdir -p --ignore-fail-on-non-empty "$folder")
done

# A file of any extension that code includes is code: a ".inc" that game/ includes may not
# reach app/ either, and the check must say so of the ".inc".
printf '#include "game/planted.inc"\n' >"$copy/game/planted.cpp"
printf '#include "%s"\n' "$app" >"$copy/game/planted.inc"
if out=$(bash "$copy/tests/check_layers.sh" "$copy" 2>&1); then
  fail "an app include in a .inc that game/ includes: let through"
elif ! grep -q "game/planted.inc" <<<"$out"; then
  fail "an app include in a .inc that game/ includes: rejected without naming it: $out"
else
  echo "ok: an app include in a .inc that game/ includes: $(head -n 1 <<<"$out")"
fi
rm -f "$copy/game/planted.cpp" "$copy/game/planted.inc"

# What the compiler refuses in game/'s view, and what it takes there.
# Compiled from the scratch directory: a quoted include of source read from standard input
# is looked up in the working directory first, which must not be the source tree.
compiles() { (cd "$scratch" && printf '%s\n' "$1" | "$cxx" -std=c++20 -fsyntax-only -I "$views/game" -x c++ - 2>/dev/null); }
for include in "#include <$app>" "  #  include \"$app\"" "#include \"$menu\"" \
               "#include \"$double\"" "#include \"$sdl\"" \
               "#include \"screen/../$menu\"" "#include \"platform/../$app\""; do
  if compiles "$include"; then fail "game/'s view compiles $include"; else echo "ok: game/'s view refuses $include"; fi
done
compiles '#include "screen/mouse.h"
#include "platform/window.h"
#include "screen/../screen/mouse.h"' || fail "game/'s view refuses what game/ may include"

exit "$failed"
