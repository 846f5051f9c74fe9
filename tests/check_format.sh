#!/usr/bin/env bash
# The layout of every C and C++ source of the tree given as $1 is the one its .clang-format
# states: clang-format --dry-run --Werror over them all, and the files it would change named,
# each with the lines it would change. The sources are found on disk, not through git, so a
# file nobody has added yet counts too; build folders (build*) and .git are not sources.
# A table laid out by hand keeps its layout between "// clang-format off" and "// clang-format on".
# Without clang-format the check fails: tools/install-deps test installs it. CLANG_FORMAT names
# another program to run.
cd "${1:?usage: check_format.sh SOURCE_DIR}" || exit 2
format=${CLANG_FORMAT:-clang-format}

if ! command -v "$format" >/dev/null 2>&1; then
  echo "$format is missing: tools/install-deps test installs it"
  exit 1
fi
if [ ! -f .clang-format ]; then
  echo "$PWD has no .clang-format: clang-format would judge the tree by a style of its own"
  exit 1
fi

code='.*\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp|tpp)$'
mapfile -d '' files < <(find . -type f -regextype posix-extended -regex "$code" \
                          -not -path './build*' -not -path './.git/*' -printf '%P\0' | sort -z)
if [ ${#files[@]} -eq 0 ]; then
  echo "no C or C++ sources under $PWD"
  exit 1
fi

if out=$("$format" --dry-run --Werror -- "${files[@]}" 2>&1); then
  echo "all ${#files[@]} C and C++ sources are laid out as .clang-format states"
  exit 0
fi
violation='^(.+):[0-9]+:[0-9]+: (error|warning): code should be clang-formatted'
mapfile -t differing < <(sed -nE "s/$violation.*/\\1/p" <<<"$out" | sort -u)
if [ ${#differing[@]} -eq 0 ]; then
  echo "$format failed: $out"
  exit 1
fi

echo "${#differing[@]} of ${#files[@]} sources differ from the layout of .clang-format"
echo "($("$format" --version)); clang-format -i puts them right:"
printf '  %s\n' "${differing[@]}"
for file in "${differing[@]}"; do
  echo
  "$format" -- "$file" | diff -u --label "$file" --label "$file (clang-format)" -- "$file" - | head -n 40
done
exit 1
