#!/usr/bin/env bash
# The layering of the modules, checked on the include lines of the tree given as $1.
# Every module folder includes only itself and the folders beneath it:
#   platform, imaging  ->  effects  ->  screen  ->  game, frontend  ->  app
# so nothing outside app/ includes app/, and game/ and frontend/ do not know each other.
# The resource ids (resources/resource_ids.h, generated) are mere numbers: anyone may use them.
# Only platform/ (and its own tests in tests/sdl/) includes SDL: everything else must
# build and run without a display. Tests, benchmarks and tools may use every module.
cd "$1" || exit 2

declare -A allowed=(
  [platform]="platform resources"
  [imaging]="imaging resources"
  [resources]="platform resources"
  [effects]="effects platform imaging resources"
  [screen]="screen platform imaging effects resources"
  [game]="game screen platform imaging effects resources"
  [frontend]="frontend screen platform imaging effects resources"
  [app]="app game frontend screen platform imaging effects resources"
)
modules="${!allowed[*]}"

failed=0
for folder in $modules; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line include; do
    target=$(sed -E 's/^#\s*include\s*"([^/"]+)\/.*/\1/' <<<"$include")
    [ "$target" = "$include" ] && continue  # a file beside it, no folder
    case " $modules " in *" $target "*) ;; *) continue ;; esac
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *)
        echo "$file:$line: $folder/ may not include $target/: $include"
        failed=1
        ;;
    esac
  done < <(grep -rn -E '^#\s*include\s*"' --include='*.cpp' --include='*.h' "$folder" |
           sed -E 's/^([^:]+):([0-9]+):/\1:\2:/')
done

sdl=$(grep -rn -E '#\s*include\s*[<"]SDL' --include='*.cpp' --include='*.h' \
  app screen imaging effects game frontend resources tools tests bench 2>/dev/null |
  grep -v '^tests/sdl/')
if [ -n "$sdl" ]; then
  echo "SDL included outside platform/:"
  echo "$sdl"
  failed=1
fi

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "every module includes only the modules beneath it; SDL only in platform/"
