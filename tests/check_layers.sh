#!/usr/bin/env bash
# The layering of the modules, checked on every include line of the tree given as $1,
# against the table in cmake/layers.txt (which the build enforces too, as far as a
# compiler can: it cannot see a header nobody compiles or a path that climbs out of the
# folder with "../").
# - Every folder with C or C++ code is a module of the table, or tests/, bench/ or tools/,
#   which may include everything.
# - A module includes only the folders its row allows, however the include is written
#   (quotes or angle brackets, indented, through "../").
# - Outside platform/, only platform/'s interface, the headers directly in it: not an
#   implementation's folder (platform/sdl/, platform/headless/...) or the headless test
#   double platform/headless/headless.h.
# - SDL, X11 and Windows headers only in platform/ (and in the platforms' own tests,
#   tests/sdl/, tests/win32/ and tests/wine/): everything else must build and run without
#   a display. The system's file and process headers (unistd.h, sys/...) only in
#   platform/, tests/, bench/ and tools/.
cd "$1" || exit 2

declare -A allowed=()
while read -r module rest; do
  case "$module" in '' | '#'*) continue ;; esac
  allowed[$module]=" $rest "
done <cmake/layers.txt
free_for_all="tests bench tools"
code='.*\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp|tpp)$'

failed=0
complain() {
  echo "$*"
  failed=1
}

# Every top-level folder holding code must have a row.
while read -r folder; do
  case " $free_for_all " in *" $folder "*) continue ;; esac
  [ -n "${allowed[$folder]:-}" ] ||
    complain "$folder/: a folder of code that cmake/layers.txt does not list"
done < <(find . -mindepth 2 -type f -regextype posix-extended -regex "$code" \
           -not -path './build*' -not -path './.git/*' | cut -d/ -f2 | sort -u)

# The folder an include names, from the project root; empty for a file beside it.
target_of() {
  local file=$1 path=$2
  case "$path" in
    ../* | ./*)
      path=$(realpath -m --relative-to=. "$(dirname "$file")/$path")
      ;;
    */*) ;;
    *) return ;;
  esac
  echo "$path"
}

while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  folder=${file%%/*}
  [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\<\"]([^\>\"]+)[\>\"] ]] || continue
  path=${BASH_REMATCH[1]}
  # System headers of the display and the window system.
  if [[ "$path" =~ ^(SDL|X11/|xcb/|windows\.h|Windows\.h|winuser\.h|xinput\.h) ]]; then
    case "$file" in
      platform/* | tests/sdl/* | tests/win32/* | tests/wine/*) ;;
      *) complain "$file:$line: only platform/ includes the window system: $text" ;;
    esac
    continue
  fi
  # The operating system's own interfaces (files, processes): the game meets them in
  # platform/ only (platform/files.h); tests, benchmarks and tools may use them.
  if [[ "$path" =~ ^(unistd\.h|fcntl\.h|dirent\.h|pwd\.h|grp\.h|poll\.h|io\.h|direct\.h)$|^sys/ ]]; then
    case "$folder" in
      platform | tests | bench | tools) ;;
      *) complain "$file:$line: only platform/ uses the system's own interfaces: $text" ;;
    esac
    continue
  fi
  case " $free_for_all " in *" $folder "*) continue ;; esac
  target=$(target_of "$file" "$path")
  [ -n "$target" ] || continue
  to=${target%%/*}
  [ -n "${allowed[$to]:-}" ] || continue  # a library's header, not one of ours
  case "${allowed[$folder]:-}" in
    *" $to "*) ;;
    *)
      complain "$file:$line: $folder/ may not include $to/: $text"
      continue
      ;;
  esac
  if [ "$folder" != platform ] && [[ "$target" =~ ^platform/([^/]+/|headless\.h$) ]]; then
    complain "$file:$line: $target is private to platform/ and the tests: $text"
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --exclude-dir='build*' --exclude-dir=.git \
           . 2>/dev/null | sed 's|^\./||' | grep -E "^[^:]+\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp|tpp):")

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "every module includes only the modules beneath it; the window system only in platform/"
