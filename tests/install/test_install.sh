#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix (and through DESTDIR),
# the validators on what it puts in place, the manual page, the Debian package made by
# cpack (lintian, its contents and dependencies, hardening-check on its binary), and the
# package's binary, unpacked, started under Xvfb with openbox the way its desktop entry
# says: with a fresh HOME and no XDG_DATA_HOME a game played to the end keeps its scores in
# ~/.local/share/quobex2; the same binary started from a shell keeps them in the working
# directory, as before.
# Usage: test_install.sh path/to/quobex2 BUILD_DIR CMAKE CPACK
source "$(dirname "$0")/../e2e/lib.sh"
build=${2:?build directory}
cmake=${3:?cmake}
cpack=${4:?cpack}
source_dir=$(readlink -f "$(dirname "$0")/../..")

# The files an install puts under its prefix, in `find | sort` order.
expected_files="bin/quobex2
share/applications/org.quobex2.quobex2.desktop
share/doc/quobex2/changelog.Debian.gz
share/doc/quobex2/copyright
share/icons/hicolor/128x128/apps/org.quobex2.quobex2.png
share/icons/hicolor/256x256/apps/org.quobex2.quobex2.png
share/icons/hicolor/48x48/apps/org.quobex2.quobex2.png
share/man/man6/quobex2.6.gz
share/metainfo/org.quobex2.quobex2.metainfo.xml"

files_under() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }

# --- Install into a prefix, and into a staging root through DESTDIR.
prefix=$E2E_DIR/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$E2E_DIR/install.log" 2>&1 ||
  { cat "$E2E_DIR/install.log" >&2; fail "cmake --install --prefix failed"; }
[ "$(files_under "$prefix")" = "$(LC_ALL=C sort <<<"$expected_files")" ] ||
  fail "installed tree: $(files_under "$prefix")"
DESTDIR=$E2E_DIR/stage "$cmake" --install "$build" --prefix /opt/quobex2 >"$E2E_DIR/install.log" 2>&1 ||
  { cat "$E2E_DIR/install.log" >&2; fail "cmake --install with DESTDIR failed"; }
[ "$(files_under "$E2E_DIR/stage/opt/quobex2")" = "$(LC_ALL=C sort <<<"$expected_files")" ] ||
  fail "DESTDIR tree: $(cd "$E2E_DIR/stage" && find . -type f)"
[ -x "$prefix/bin/quobex2" ] || fail "the installed program is not executable"
pass "cmake --install puts the program, desktop entry, metainfo, icons, manual page and licence in place (prefix and DESTDIR)"

for size in 48 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/org.quobex2.quobex2.png
  [ "$(identify -format '%wx%h %[channels]' "$icon")" = "${size}x$size srgba" ] ||
    fail "icon $size: $(identify "$icon")"
done
cmp -s "$prefix/share/icons/hicolor/48x48/apps/org.quobex2.quobex2.png" "$source_dir/resources/icon.png" ||
  fail "the 48x48 icon is not the game's window icon"
pass "icons of 48, 128 and 256 pixels with alpha; the 48-pixel one is the window icon"

# Desktop entry, metainfo and icons carry the AppStream id, and each names the others by it.
app_id=org.quobex2.quobex2
desktop=$prefix/share/applications/$app_id.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
for key in Name GenericName Comment Icon Exec; do
  grep -q "^$key=." "$desktop" || fail "the desktop entry has no $key"
done
grep -qx 'Categories=Game;BlocksGame;' "$desktop" || fail "categories: $(grep Categories "$desktop")"
grep -qx "Icon=$app_id" "$desktop" || fail "the icon: $(grep '^Icon=' "$desktop")"
pass "desktop-file-validate: $app_id.desktop, no errors or warnings; Icon=$app_id"

metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
! grep -qE '^[EW]:' <<<"$out" || fail "appstreamcli validate: $out"
pedantic=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || true
for part in '<project_license>MIT</project_license>' '<metadata_license>CC0-1.0</metadata_license>' \
  '<release version="2.0.3"' '<binary>quobex2</binary>' "<id>$app_id</id>" \
  "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" '<content_rating type="oars-1.1"' \
  '<control>keyboard</control>' '<control>pointing</control>' '<control>gamepad</control>'; do
  grep -qF "$part" "$metainfo" || fail "the metainfo lacks $part"
done
grep -qE '<developer id="[^"]+">' "$metainfo" && ! grep -q developer_name "$metainfo" ||
  fail "the metainfo names its developer the old way: $(grep developer "$metainfo")"
pass "appstreamcli validate --no-net: no errors or warnings (pedantic: $(grep -cE '^[PI]:' <<<"$pedantic") notes)"

# --- The manual page renders without a warning from groff or man.
MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man6/quobex2.6.gz" \
  >"$E2E_DIR/man.txt" 2>"$E2E_DIR/man.err" || fail "man -l failed: $(cat "$E2E_DIR/man.err")"
[ ! -s "$E2E_DIR/man.err" ] || fail "man -l warns: $(cat "$E2E_DIR/man.err")"
for section in NAME SYNOPSIS OPTIONS CONTROLS FILES 'EXIT STATUS'; do
  grep -q "^$section\$" "$E2E_DIR/man.txt" || fail "the manual page has no $section section"
done
grep -q -- '--user-data' "$E2E_DIR/man.txt" || fail "the manual page does not name --user-data"
pass "man -l renders quobex2(6) without warnings, with synopsis, options, controls, files, exit status"

# --- The Debian package.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_DIR/deb" >"$E2E_DIR/cpack.log" 2>&1 ||
  { cat "$E2E_DIR/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$E2E_DIR/deb/quobex2_2.0.3-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$E2E_DIR/deb")"
lintian --display-info "$deb" >"$E2E_DIR/lintian.log" 2>&1 || true
! grep -q '^E:' "$E2E_DIR/lintian.log" || { cat "$E2E_DIR/lintian.log" >&2; fail "lintian reports errors"; }
grep -q '^W:' "$E2E_DIR/lintian.log" && sed -n 's/^W: /lintian warning kept: /p' "$E2E_DIR/lintian.log"
! grep -E '^[EWI]: .*hardening-' "$E2E_DIR/lintian.log" || fail "lintian reports missing hardening"
pass "cpack -G DEB made $(basename "$deb"); lintian: no errors, no hardening tags"

dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v '/$' | LC_ALL=C sort >"$E2E_DIR/contents"
[ "$(cat "$E2E_DIR/contents")" = "$(sed -e 's|^bin/|games/|' -e 's|^|./usr/|' <<<"$expected_files" | LC_ALL=C sort)" ] ||
  fail "package contents: $(cat "$E2E_DIR/contents")"
depends=$(dpkg-deb -f "$deb" Depends)
libraries=(libc6 libsdl2-2.0-0 libpng16-16 libx11-6)
# A game with its C++ runtime linked in (the default, but not in sanitizer builds) needs
# no libstdc++ package, and must not ask for one.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/games/quobex2 >"$E2E_DIR/packaged-game" ||
  fail "the package has no /usr/games/quobex2"
readelf -d "$E2E_DIR/packaged-game" >"$E2E_DIR/packaged-game.dynamic" || fail "readelf cannot read the packaged game"
if grep -q 'NEEDED.*libstdc++' "$E2E_DIR/packaged-game.dynamic"; then
  libraries+=(libstdc++6)
else
  ! tr ',|' '\n\n' <<<"$depends" | awk '{print $1}' | grep -qxF libstdc++6 ||
    fail "Depends asks for libstdc++6, which the game does not load: $depends"
fi
for library in "${libraries[@]}"; do
  tr ',|' '\n\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$library" ||
    fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section: $(dpkg-deb -f "$deb" Section)"
# Control-flow protection is left out: Debian 12's C start-up files carry no CET note, and
# the linker marks a program only when every object it links has one.
hardening-check --nocfprotection "$E2E_DIR/packaged-game" >"$E2E_DIR/hardening.log" 2>&1 ||
  { cat "$E2E_DIR/hardening.log" >&2; fail "hardening-check fails on the packaged game"; }
pass "dpkg-deb --contents: /usr/games/quobex2 and the installed files; Depends from the binary: $depends; hardening-check passes"

# --- The package's binary, unpacked and started the way its desktop entry says.
root=$E2E_DIR/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop")
[[ $exec_line != *%* ]] || fail "the Exec line has field codes this test does not expand: $exec_line"
read -ra exec_words <<<"$exec_line"
# A desktop launcher finds the program on the PATH, where Debian has /usr/games.
cat >"$E2E_DIR/launch" <<LAUNCH
#!/bin/sh
PATH="$root/usr/games:$root/usr/bin:\$PATH"
exec ${exec_words[*]}
LAUNCH
chmod +x "$E2E_DIR/launch"

e2e_start_display
export HOME=$E2E_DIR/home
mkdir -p "$HOME"
unset XDG_DATA_HOME

# Plays a game from the menu to its end at the default level and saves name $1.
play_to_game_over_and_save() {
  e2e_keys Return
  sleep 0.5
  e2e_drop_until_game_over
  e2e_keys Return
  sleep 0.4
  xdotool type --delay 120 "$1"
  sleep 0.3
  e2e_keys Return
  sleep 0.4
}

# Quits from the high-score table back through the menu; the game must exit with 0.
leave_table_and_quit() {
  e2e_keys space
  sleep 0.4
  e2e_keys Up Return
  e2e_wait_exit 3
  [ "$EXIT_STATUS" = 0 ] || fail "quit: status $EXIT_STATUS"
}

data=$HOME/.local/share/quobex2
desk_run=$E2E_DIR/desktop-cwd
E2E_GAME=$E2E_DIR/launch
e2e_start_game "$desk_run"
play_to_game_over_and_save Desk
[ -f "$data/hiscores" ] || fail "no hiscores in $data: $(cd "$HOME" && find .)"
[ "$(stat -c %s "$data/hiscores")" = 1500 ] || fail "hiscores is $(stat -c %s "$data/hiscores") bytes"
for dir in "$HOME/.local" "$HOME/.local/share" "$data"; do
  [ "$(stat -c %a "$dir")" = 700 ] || fail "$dir has mode $(stat -c %a "$dir")"
done
[ -z "$(ls -A "$desk_run")" ] || fail "the working directory got $(ls -A "$desk_run")"
# (The sound libraries may talk on stderr where there is no sound card; the game's own
# lines start with its name.)
! grep -q '^quobex2:' "$E2E_DIR/game.log" || fail "the game said: $(cat "$E2E_DIR/game.log")"
leave_table_and_quit
# The file is valid: the game reads it back and shows the name in place 1.
e2e_start_game "$desk_run"
e2e_keys Down Down Return
sleep 0.4
e2e_screenshot "$E2E_DIR/table.png"
e2e_lit_text "$E2E_DIR/table.png" 40 150 "1. Desk" || fail "the saved name is not in place 1 after a restart"
leave_table_and_quit
[ -z "$(ls -A "$desk_run")" ] || fail "the working directory got $(ls -A "$desk_run")"
pass "from the desktop entry ($exec_line): a 1500-byte hiscores in ~/.local/share/quobex2 (0700), read back after a restart; nothing in the working directory"

cp "$data/hiscores" "$E2E_DIR/desktop-hiscores"
shell_run=$E2E_DIR/scratch
E2E_GAME=$root/usr/games/quobex2
e2e_start_game "$shell_run"
play_to_game_over_and_save Shell
[ -f "$shell_run/hiscores" ] || fail "no hiscores in the working directory"
[ "$(stat -c %s "$shell_run/hiscores")" = 1500 ] || fail "hiscores is $(stat -c %s "$shell_run/hiscores") bytes"
cmp -s "$data/hiscores" "$E2E_DIR/desktop-hiscores" || fail "the shell's game changed the desktop's scores"
leave_table_and_quit
pass "from a shell: hiscores (1500 bytes) in the working directory, the data directory untouched"

# When the data directory cannot be made, the game still runs and says why once.
export HOME=$E2E_DIR/not-a-directory
echo file >"$HOME"
E2E_GAME=$E2E_DIR/launch
fail_run=$E2E_DIR/fail-cwd
e2e_start_game "$fail_run"
e2e_keys Up Return
e2e_wait_exit 3
[ "$EXIT_STATUS" = 0 ] || fail "quit: status $EXIT_STATUS"
said=$(grep '^quobex2:' "$E2E_DIR/game.log")
[ "$said" = "quobex2: $HOME is not an existing directory; the high scores stay in the working directory" ] ||
  fail "stderr: $(cat "$E2E_DIR/game.log")"
[ ! -e "$fail_run/hiscores" ] || fail "a hiscores file appeared without a game"
pass "no data directory possible: the game runs and says once: $said"
