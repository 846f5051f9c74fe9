#!/usr/bin/env bash
# The build's half of the layering (cmake/Layers.cmake) against the ways a CMake file can walk
# around the per-module views: each escape below is appended to a CMake file of a scratch copy
# of the tree, whose configuration must then stop, naming the target it reaches; the copy as
# it is must configure.
#   test_check_layers_build.sh SOURCE_DIR CMAKE_COMMAND
src=${1:?usage: test_check_layers_build.sh SOURCE_DIR CMAKE_COMMAND}
cmake=${2:?}
scratch=$(mktemp -d /tmp/quobex2-layers-build.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

copy=$scratch/tree
mkdir "$copy"
tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
# Only the modules' libraries: the configuration is what is checked, nothing is built. The
# build folder stays from one configuration to the next (the compiler is looked at once); the
# escape of the command line comes last, since the cache keeps it.
configure() {
  "$cmake" -S "$copy" -B "$scratch/build" -DQUOBEX_GAME=OFF -DQUOBEX_TESTS=OFF "$@" 2>&1
}
if ! out=$(configure); then
  fail "the tree itself does not configure: $(tail -n 20 <<<"$out")"
fi

# name | the CMake file to append to | the line (or, for "-D...", a setting of the command line)
escapes=(
  "the source root as game/'s include folder|game/CMakeLists.txt|target_include_directories(game PRIVATE \${CMAKE_SOURCE_DIR})"
  "frontend/ as an include folder screen/ hands on to game/|game/CMakeLists.txt|target_include_directories(screen INTERFACE \$<BUILD_INTERFACE:\${CMAKE_SOURCE_DIR}/frontend>)"
  "app/'s view given to game/|game/CMakeLists.txt|target_include_directories(game PRIVATE \${CMAKE_BINARY_DIR}/layers/app)"
  "a frontend header forced into game/|game/CMakeLists.txt|target_compile_options(game PRIVATE -include frontend/main_menu.h)"
  "a forced include in one word, on one source|game/CMakeLists.txt|set_source_files_properties(game_rules.cpp PROPERTIES COMPILE_OPTIONS -includefrontend/main_menu.h)"
  "an include folder as an option|game/CMakeLists.txt|target_compile_options(game PRIVATE \"SHELL:-I \${CMAKE_SOURCE_DIR}\")"
  "a precompiled frontend header|game/CMakeLists.txt|target_precompile_headers(game PRIVATE \${CMAKE_SOURCE_DIR}/frontend/main_menu.h)"
  "frontend/ linked by game/|game/CMakeLists.txt|target_link_libraries(game PUBLIC frontend)"
  "app/ linked by game/ through an interface library|game/CMakeLists.txt|add_library(planted INTERFACE)\ntarget_link_libraries(planted INTERFACE app)\ntarget_link_libraries(game PRIVATE planted)"
  "an include folder in the flags of every target (game/ among them)|-|-DCMAKE_CXX_FLAGS=-isystem $copy"
)
for escape in "${escapes[@]}"; do
  IFS='|' read -r name file line <<<"$escape"
  settings=()
  if [ "$file" = - ]; then
    settings=("$line")
  else
    cp "$copy/$file" "$scratch/saved"
    printf '%b\n' "$line" >>"$copy/$file"
  fi
  if out=$(configure "${settings[@]}"); then
    fail "$name: let through"
  elif ! grep -q "breaks the layering" <<<"$out" || ! grep -qE '^ +game \(game\):' <<<"$out"; then
    fail "$name: refused without naming game: $(tail -n 20 <<<"$out")"
  else
    echo "ok: $name: $(grep -m 1 -E '^ +game \(game\):' <<<"$out" | sed 's/^ *//')"
  fi
  [ "$file" = - ] || cp "$scratch/saved" "$copy/$file"
done

exit "$failed"
