#!/usr/bin/env bash
# The format check against the ways a source leaves the tree's layout: each fault below is
# planted in a scratch copy of the tree (a line added to a source of the tree, or a new
# file), and tests/check_format.sh must reject it, naming that file and no other; the copy
# as it is must pass, and so must what the check leaves alone (build folders, a table
# between "clang-format off" and "on"). Without clang-format the check must fail.
#   test_check_format.sh SOURCE_DIR
src=${1:?usage: test_check_format.sh SOURCE_DIR}
scratch=$(mktemp -d /tmp/quobex2-format.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

copy="$scratch/tree"
mkdir "$copy"
tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
check() { bash "$copy/tests/check_format.sh" "$copy" 2>&1; }
if ! out=$(check); then
  fail "the tree itself is rejected: $out"
fi

# A source of the tree to add a line to: the first of game/.
source=$(cd "$src" && find game -maxdepth 1 -name '*.cpp' | sort | head -n 1)
[[ -n $source && -e $src/$source ]] || fail "no source in game/ to plant a line in"

# name | file (from the root) | what is added at its end (printf %b: \n is a new line)
faults=(
  "a doubled space in a source of the tree|$source|int  planted = 0;"
  "a pointer on the name rather than the type|$source|int *planted = nullptr;"
  "a line over 100 columns in a new folder|newmodule/planted.h|int planted = $(printf '1 + %.0s' {1..40})1;"
  "includes out of order within a block|game/planted.cpp|#include <vector>\n#include <string>"
  "a case broken from its short body|game/planted.cpp|int f(int x) {\n  switch (x) {\n    case 1:\n      return 2;\n    default:\n      return 0;\n  }\n}"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r name file content <<<"$fault"
  folder=$(dirname "$file")
  mkdir -p "$copy/$folder"
  [ ! -e "$copy/$file" ] || cp -p "$copy/$file" "$scratch/original"
  printf '%b\n' "$content" >>"$copy/$file"
  if out=$(check); then
    fail "$name: let through"
  elif ! grep -qx "  $file" <<<"$out"; then
    fail "$name: rejected without naming $file: $out"
  elif [ "$(grep -c '^  [^ ]' <<<"$out")" -ne 1 ]; then
    fail "$name: other files named too: $out"
  else
    echo "ok: $name: $(head -n 1 <<<"$out")"
  fi
  if [ -e "$scratch/original" ]; then
    mv "$scratch/original" "$copy/$file"
  else
    rm -f "$copy/$file"
    (cd "$copy" && rmdir -p --ignore-fail-on-non-empty "$folder")
  fi
done

# What the check leaves alone: a build folder's files, and a table kept by hand.
mkdir -p "$copy/build/generated" "$copy/build-web"
printf 'int  generated ;\n' >"$copy/build/generated/planted.cpp"
printf 'int  generated ;\n' >"$copy/build-web/planted.h"
printf '// clang-format off\nconst int table[] = {\n  1,  2,\n  30, 40,\n};\n// clang-format on\n' \
  >"$copy/game/planted_table.cpp"
if ! out=$(check); then
  fail "a build folder's file or a table between clang-format off and on is rejected: $out"
else
  echo "ok: build folders and a table between clang-format off and on are left alone"
fi
rm -rf "$copy/build" "$copy/build-web" "$copy/game/planted_table.cpp"

# No clang-format is a failure, not a pass: the check has judged nothing.
if out=$(CLANG_FORMAT=$scratch/no-clang-format check); then
  fail "a missing clang-format lets the tree through: $out"
else
  echo "ok: without clang-format: $out"
fi

exit "$failed"
