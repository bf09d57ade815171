#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built by CPack from an already-built tree: its paths,
# control fields, manual page, menu entry and metainfo pass Debian's checkers,
# and the program unpacked into a scratch root runs from there and finds its
# instruction file. Also the `cmake --install` layout (bin/, share/glimmerdome).
#   check_deb.sh BUILD_DIR SOURCE_DIR APP_ID SANITIZED(0|1)
set -u
build=$1 source=$2 app_id=$3 sanitized=$4
if [ "$sanitized" = 1 ]; then
  echo "skipped: a sanitizer build is not a program to package"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if ! (cd "$build" && cpack -G DEB -B "$tmp/cpack") >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"; echo "FAIL: cpack"; exit 1
fi
debs=("$tmp"/cpack/glimmerdome_*_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single package in ${debs[*]}"; exit 1; }
deb=${debs[0]}

# Reproducible: packed again, after the build's outputs got new times (as a
# second build gives them), the package is the same byte for byte.
sleep 1
find "$build/src/app" "$build/data" "$build/packaging" -maxdepth 1 -type f \
  \( -name glimmerdome -o -name '*.TXT' -o -name '*.gz' \) -exec touch {} +
if ! (cd "$build" && cpack -G DEB -B "$tmp/again") >"$tmp/again.log" 2>&1; then
  cat "$tmp/again.log"; echo "FAIL: cpack, the second time"; exit 1
fi
cmp "$deb" "$tmp"/again/glimmerdome_*_*.deb || bad "two packs of one build differ"
version=$(dpkg-deb -f "$deb" Version)
case "$(basename "$deb")" in
  "glimmerdome_${version}_$(dpkg --print-architecture).deb") ;;
  *) bad "package file name $(basename "$deb") is not glimmerdome_${version}_ARCH.deb" ;;
esac

# Paths: the games layout and nothing outside /usr.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$tmp/paths"
expected=(/usr/games/glimmerdome /usr/share/games/glimmerdome/INSTRUC.TXT
          /usr/share/man/man6/glimmerdome.6.gz
          "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml"
          /usr/share/doc/glimmerdome/copyright /usr/share/doc/glimmerdome/changelog.gz
          /usr/games/glimmerdome-server /usr/share/man/man6/glimmerdome-server.6.gz
          /lib/systemd/system/glimmerdome-server.service)
for size in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/glimmerdome.png")
done
for p in "${expected[@]}"; do
  grep -qxF "$p" "$tmp/paths" || bad "package lacks $p"
done
# Besides /usr only the server's systemd unit, where Debian 12 keeps units.
outside=$(grep -v -e '^/usr/' -e '^/$' -e '^/lib/$' -e '^/lib/systemd/$' -e '^/lib/systemd/system/' "$tmp/paths")
if [ -n "$outside" ]; then bad "paths outside /usr: $outside"; fi
if grep -qE '^/usr/(bin|share/glimmerdome)/' "$tmp/paths"; then bad "the build-tree layout leaked into the package"; fi

# Control fields: Depends from the binary's libraries (the fonts are built in).
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16; do
  tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF "$lib" || bad "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || bad "Section is not games"
head -1 "$source/packaging/changelog" | grep -qF "glimmerdome ($version)" ||
  bad "packaging/changelog does not start with version $version"
grep -qF "<release version=\"$version\"" "$source/packaging/$app_id.metainfo.xml" ||
  bad "the metainfo has no release $version"

# Debian's checkers: no lintian errors or warnings.
lintian --no-tag-display-limit "$deb" >"$tmp/lintian" 2>&1
if grep -E '^[EW]: ' "$tmp/lintian"; then bad "lintian"; fi

dpkg-deb -x "$deb" "$tmp/root"
r=$tmp/root/usr
desktop-file-validate "$r/share/applications/$app_id.desktop" || bad "desktop-file-validate"
grep -qx 'Exec=glimmerdome --window' "$r/share/applications/$app_id.desktop" || bad "menu entry does not start the window"
appstreamcli validate --no-net "$r/share/metainfo/$app_id.metainfo.xml" >"$tmp/appstream" 2>&1 ||
  { cat "$tmp/appstream"; bad "appstreamcli validate"; }
zcat "$r/share/man/man6/glimmerdome.6.gz" >"$tmp/glimmerdome.6"
warnings=$(groff -ww -mandoc -z "$tmp/glimmerdome.6" 2>&1)
[ -z "$warnings" ] || bad "manual page warnings: $warnings"
MANWIDTH=80 man --warnings -l "$tmp/glimmerdome.6" >"$tmp/manual.txt" 2>"$tmp/man.err" || bad "man -l"
head -n 1 "$tmp/manual.txt" | grep -qF "GLIMMERDOME Manual" || bad "the manual's header: $(head -n 1 "$tmp/manual.txt")"
[ ! -s "$tmp/man.err" ] || bad "man -l warnings: $(cat "$tmp/man.err")"
# Every option the program knows is in the manual.
options=$("$r/games/glimmerdome" --help | grep -oE '^  (-h,)?--[a-z-]+' | sed 's/.*--/--/')
grep -qx -- --headless <<<"$options" || bad "no options read from --help: $options"
for option in $options; do
  grep -qF -- "$option" "$tmp/manual.txt" || bad "the manual page does not mention $option"
done
for icon in "$r"/share/icons/hicolor/*/apps/glimmerdome.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  [ "$(identify -format '%wx%h' "$icon")" = "$size" ] || bad "$icon is not $size"
done

# Run from the unpacked root: version; a headless key script, whose fresh
# drives get the installed instruction file and show its first page; and the
# game started in a terminal (a pty, ended by SIGTERM once it is up), whose
# default drives get the installed instruction file.
keys="$tmp/hints.keys"
printf 'key Space\ntype A\nkey Enter\nkey G\nidle 1\nkey Y\n' >"$keys"
run_installed() {  # run_installed PROGRAM SHARED_INSTRUC.TXT LABEL
  local bin=$1 shipped=$2 label=$3 xdg="$tmp/xdg-$3"
  "$bin" --version | grep -qx "glimmerdome $version" || bad "$label: --version"
  (cd / && "$bin" --headless --keys "$keys" --screen "$tmp/$label.screen") ||
    bad "$label: headless run"
  grep -q "G L I M M E R D O M E" "$tmp/$label.screen" || bad "$label: the instructions were not shown: $(cat "$tmp/$label.screen")"
  (cd / && XDG_DATA_HOME="$xdg" timeout -s TERM 3 script -qec "$bin --no-audio" /dev/null </dev/null >/dev/null 2>&1)
  for letter in A B; do
    cmp -s "$xdg/glimmerdome/$letter/INSTRUC.TXT" "$shipped" ||
      bad "$label: default drive $letter did not get $shipped"
  done
}
run_installed "$r/games/glimmerdome" "$r/share/games/glimmerdome/INSTRUC.TXT" package

# The plain `cmake --install` layout keeps working beside the games layout.
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || bad "cmake --install"
run_installed "$tmp/prefix/bin/glimmerdome" "$tmp/prefix/share/glimmerdome/INSTRUC.TXT" prefix
[ -f "$tmp/prefix/share/man/man6/glimmerdome.6.gz" ] || bad "cmake --install has no manual page"
exit $fail
