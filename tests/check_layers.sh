#!/usr/bin/env bash
# The layering of the modules, checked on every include line of the tree given as $1 against
# the allow-lists of cmake/layers.txt. The build enforces the project half too, as far as a
# compiler can (cmake/Layers.cmake); this check also sees what no compiler of one build sees:
# code behind #ifdef _WIN32 (or any other condition), headers nobody compiles, system headers.
# - Every folder of C or C++ code is a row of the table (tests/, bench/ and tools/ have rows
#   that allow everything, their subfolders included).
# - No include climbs with "..": every include is written from the project root, or names a
#   file beside the one that includes it.
# - An include is judged on the file it really reaches, found as the compiler finds it (a
#   quoted name beside the including file first, then from the root) and with every link
#   resolved. A project file: its row must be among the folders the including file's row
#   names. Anything else is a system header, which must match a group the row names.
# - The include must be one this check can read: a name in quotes or angle brackets.
set -f # the table holds shell patterns; no file name is expanded here
cd "$1" || exit 2

declare -A may=() group=()
rows=()
while read -r first rest; do
  case "$first" in
    '' | '#'*) ;;
    '<'*'>') group[$first]+=" $rest" ;;
    *)
      rows+=("$first")
      may[$first]=" $rest "
      ;;
  esac
done <cmake/layers.txt

failed=0
complain() {
  echo "$*"
  failed=1
}

# The row a path of the tree belongs to (the longest that holds it), in $unit; empty if none.
unit_of() {
  local row
  unit=
  for row in "${rows[@]}"; do
    if [[ $1 == "$row" || $1 == "$row"/* ]] && [ ${#row} -gt ${#unit} ]; then unit=$row; fi
  done
}

# $1 without "." components and doubled slashes, in $normal.
normalise() {
  local IFS=/ part out=()
  for part in $1; do
    case "$part" in '' | .) ;; *) out+=("$part") ;; esac
  done
  normal="${out[*]}"
}

code='.*\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp|tpp)$'
mapfile -t files < <(find . -type f -regextype posix-extended -regex "$code" \
                       -not -path './build*' -not -path './.git/*' | sed 's|^\./||' | sort)

# Every file of code lies in the folder of its row (or is the row), or somewhere below a row
# that allows everything: a new folder inside a module is a row of its own, not part of the
# module's interface.
declare -A reported=()
for file in "${files[@]}"; do
  unit_of "$file"
  if [[ -n $unit && (${may[$unit]} == *" * "* || $unit == "$file" || $unit == "${file%/*}") ]]; then
    continue
  fi
  if [ -z "${reported[${file%/*}]:-}" ]; then
    reported[${file%/*}]=1
    complain "$file: ${file%/*}/ is a folder of code that cmake/layers.txt does not list"
  fi
done

# Every include line, read first; the files they reach are then resolved in one go. A file
# reached that is not code by its name (a ".inc", a ".def") is read the same way in the next
# round, since the compiler reads it as code: until no new file is reached.
where=() from=() texts=() paths=() candidates=() real=()
include='^[[:space:]]*#[[:space:]]*include'
named="${include}[[:space:]]*([<\"])([^>\"]+)[>\"]"
declare -A scanned=()
batch=("${files[@]}")
while [ ${#batch[@]} -gt 0 ]; do
  for file in "${batch[@]}"; do scanned[$file]=1; done
  first=${#where[@]}
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    unit_of "$file"
    owner=$unit
    if ! [[ $text =~ $named ]]; then
      complain "$file:$line: an include that names no file in quotes or angle brackets: $text"
      continue
    fi
    quote=${BASH_REMATCH[1]}
    path=${BASH_REMATCH[2]}
    if [[ $path =~ (^|/)\.\.(/|$) ]]; then
      complain "$file:$line: an include may not climb with \"..\"; write it from the project root: $text"
      continue
    fi
    # As the compiler looks: a quoted name beside the file first, then from the root.
    candidate=
    if [ "$quote" = '"' ] && [[ $file == */* ]] && [ -e "${file%/*}/$path" ]; then
      candidate=${file%/*}/$path
    elif [ -e "$path" ]; then
      candidate=$path
    fi
    where+=("$file:$line")
    from+=("$owner")
    texts+=("$text")
    paths+=("$path")
    candidates+=("$candidate")
  done < <(grep -HnE "$include" -- "${batch[@]}")

  # The real path of every file reached, relative to the root ("../..." when outside it).
  reached=()
  for ((i = first; i < ${#candidates[@]}; i++)); do
    [ -z "${candidates[$i]}" ] || reached+=("${candidates[$i]}")
  done
  batch=()
  [ ${#reached[@]} -gt 0 ] || continue
  mapfile -t resolved < <(realpath -m --relative-to=. -- "${reached[@]}")
  next=0
  for ((i = first; i < ${#candidates[@]}; i++)); do
    [ -n "${candidates[$i]}" ] || continue
    real[i]=${resolved[next]}
    next=$((next + 1))
    target=${real[$i]}
    if [[ $target != ../* && $target != /* && -f $target && -z ${scanned[$target]:-} ]]; then
      scanned[$target]=1
      batch+=("$target")
    fi
  done
done

for i in "${!where[@]}"; do
  owner=${from[$i]}
  [ -n "$owner" ] || continue # reported above
  allowed=${may[$owner]}
  text=${texts[$i]}
  path=${paths[$i]}
  if [ -n "${real[$i]:-}" ]; then
    target=${real[$i]}
    if [[ $target == ../* || $target == /* ]]; then
      complain "${where[$i]}: the file it names lies outside the tree ($target): $text"
      continue
    fi
  else
    normalise "$path"
    target=$normal
  fi
  unit_of "$target"
  if [ -n "${real[$i]:-}" ] || [ -n "$unit" ]; then
    # A file of the project (or one the build generates into a module, as
    # resources/resource_ids.h).
    if [ -z "$unit" ]; then
      complain "${where[$i]}: $target belongs to no module of cmake/layers.txt: $text"
    elif [[ $allowed != *" * "* && $allowed != *" $unit "* ]]; then
      [ -d "$unit" ] && unit=$unit/
      complain "${where[$i]}: $owner/ may not include $unit ($target): $text"
    fi
    continue
  fi
  # A system header: it must match a group the row names.
  ok=
  shopt -s nocasematch
  for name in $allowed; do
    [[ $name == '<'*'>' ]] || continue
    if [ "$name" = '<*>' ]; then
      ok=1
      break
    fi
    for pattern in ${group[$name]:-}; do
      # shellcheck disable=SC2053 # the table's entries are patterns
      if [[ $path == $pattern ]]; then
        ok=1
        break 2
      fi
    done
  done
  shopt -u nocasematch
  if [ -z "$ok" ]; then
    groups=$(tr ' ' '\n' <<<"$allowed" | grep '^<' | tr '\n' ' ')
    complain "${where[$i]}: $owner/ may include only the system headers of ${groups% }, not <$path>: $text"
  fi
done

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "every include reaches a module its row allows, and only the system headers it allows"
