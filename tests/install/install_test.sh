#!/bin/sh
# Installs the build into a folder of its own and uses what was installed as
# a user would: the programs from the installed bin folder make a starter
# game and play it headless; the desktop entry, icon, manual pages and
# documents are in place. Where dpkg-deb is at hand, cpack's Debian package
# must hold the same files and depend on the libraries the programs link.
#
#   install_test.sh CMAKE CPACK BUILD_DIR WORK_DIR
set -u
CMAKE=$1
CPACK=$2
BUILD=$3
WORK=$4
PREFIX="$WORK/prefix"
rm -rf "$WORK"
mkdir -p "$WORK"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }

# The installed files.
for f in bin/velm bin/velmc bin/velm-pack share/applications/velm.desktop \
  share/icons/hicolor/32x32/apps/velm.png share/man/man1/velm.1 share/man/man1/velmc.1 \
  share/man/man1/velm-pack.1 share/doc/velm/README.md share/doc/velm/docs/script-reference.md \
  share/doc/velm/docs/screens.md; do
  [ -s "$PREFIX/$f" ] || fail "$f was not installed"
done
for p in velm velmc velm-pack; do
  [ -x "$PREFIX/bin/$p" ] || fail "bin/$p is not executable"
done
# The links of the README to its pictures hold in the installed copy.
for pic in $(sed -n 's/.*](\(docs\/[^)]*\.png\)).*/\1/p' "$PREFIX/share/doc/velm/README.md"); do
  [ -s "$PREFIX/share/doc/velm/$pic" ] || fail "README.md shows $pic, which was not installed"
done
# The icon is a 32 x 32 PNG with an alpha channel.
icon="$PREFIX/share/icons/hicolor/32x32/apps/velm.png"
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "velm.png is not a PNG"
# IHDR: width and height (4 bytes each, big-endian), bit depth 8, colour type 6.
[ "$(dd if="$icon" bs=1 skip=16 count=10 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 00000020000000200806 ] ||
  fail "velm.png is not 32 x 32 RGBA"
# The desktop entry opens a folder with the player and names the icon.
desktop="$PREFIX/share/applications/velm.desktop"
grep -qx 'Exec=velm %f' "$desktop" && grep -qx 'Icon=velm' "$desktop" && grep -qx 'Type=Application' "$desktop" ||
  fail "velm.desktop does not start velm on a folder with the velm icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses velm.desktop"
fi
# The manual pages format without a warning and show each program's commands.
if command -v groff >/dev/null; then
  for page in velm:--headless velmc:reference velm-pack:archive; do
    name=${page%%:*}
    groff -man -Tutf8 -ww -z "$PREFIX/share/man/man1/$name.1" 2>"$WORK/groff.txt" ||
      fail "groff cannot format $name.1"
    [ ! -s "$WORK/groff.txt" ] || fail "$name.1: $(cat "$WORK/groff.txt")"
    groff -man -Tascii "$PREFIX/share/man/man1/$name.1" 2>/dev/null | sed 's/.\x08//g' | grep -q -- "${page#*:}" ||
      fail "$name.1 does not mention ${page#*:}"
  done
fi

# The installed programs, found on PATH as a user finds them.
PATH="$PREFIX/bin:$PATH"
export PATH
VELM_REGISTRY="$WORK/registry.ini"
HOME="$WORK/home"
XDG_CONFIG_HOME="$WORK/home/.config"
XDG_DATA_HOME="$WORK/home/.local/share"
export VELM_REGISTRY HOME XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME"
# status WANT COMMAND...: the command ends with status WANT.
status() {
  want=$1
  shift
  "$@" >"$WORK/out.txt" 2>&1
  got=$?
  [ "$got" = "$want" ] || { cat "$WORK/out.txt" >&2; fail "$* ended with status $got, not $want"; }
}
status 0 velm --help
grep -q '^usage: velm' "$WORK/out.txt" || fail "velm --help prints no usage"
status 2 velm --no-such-option
status 0 velmc --help
status 2 velmc
status 0 velm-pack --help
status 2 velm-pack no-such-command

# A starter game from the installed packer, built with the installed tools
# and played headless by the installed player.
cd "$WORK" || fail "cannot enter $WORK"
status 0 velm-pack new starter
status 0 sh starter/build.sh
grep -q "$PREFIX/bin/velmc" starter/build.sh || fail "the starter's build.sh does not use the installed velmc"
status 0 velm --headless --game starter/game --frames 120 --screenshot "119:$WORK/starter.png" \
  --dump-state "119:$WORK/starter.json"
[ -s "$WORK/starter.png" ] || fail "the installed player wrote no screenshot"
grep -q '"current_script"' "$WORK/starter.json" || fail "the installed player wrote no state"
# velmc alone on a one-line script: the compiled script lists the text.
mkdir -p "$WORK/tiny"
printf 'hello\r\n@STOP\r\n' >"$WORK/tiny/_start.S"
status 0 velmc compile "$WORK/tiny"
status 0 velmc dump "$WORK/tiny/_start.CMP"
grep -q hello "$WORK/out.txt" || fail "velmc dump does not show the compiled text"

# The Debian package.
if ! command -v dpkg-deb >/dev/null; then
  echo "install test passed (no dpkg-deb: the Debian package was not built)"
  exit 0
fi
"$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/package" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$WORK"/package/velm_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no velm_*.deb (see $WORK/cpack.log)"
dpkg-deb -c "$deb" | awk '{ print $NF }' >"$WORK/contents.txt"
for f in ./usr/bin/velm ./usr/bin/velmc ./usr/bin/velm-pack ./usr/share/applications/velm.desktop \
  ./usr/share/icons/hicolor/32x32/apps/velm.png ./usr/share/man/man1/velm.1 ./usr/share/man/man1/velmc.1 \
  ./usr/share/man/man1/velm-pack.1 ./usr/share/doc/velm/README.md; do
  grep -qx -- "$f" "$WORK/contents.txt" || fail "the package does not hold $f"
done
[ "$(dpkg-deb -f "$deb" Package)" = velm ] || fail "the package is not named velm"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package's section is not games"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] && [ -n "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "the package has no maintainer or version"
depends=$(dpkg-deb -f "$deb" Depends)
if command -v dpkg-shlibdeps >/dev/null; then
  for lib in libsdl2 libfreetype libfontconfig libpng libvorbis libc6 libstdc++; do
    echo "$depends" | tr ',' '\n' | grep -q "^ *$lib" || fail "the package does not depend on $lib: $depends"
  done
fi
echo "install test passed: $(basename "$deb"), Depends: $depends"
