#!/usr/bin/env bash
# Checks the installation and the Debian package the way a user meets them: installs the build
# into a scratch root, validates the desktop entry and the AppStream data, starts the installed
# client by its desktop entry's Exec line as a new user, then makes the package with cpack and
# lets lintian judge it. Usage: check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root=$scratch/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
share=$root/usr/share
desktop=$share/applications/org.tarvex.tarvex2.desktop
for file in bin/tarvex2 bin/vbsrun share/applications/org.tarvex.tarvex2.desktop \
            share/metainfo/org.tarvex.tarvex2.metainfo.xml share/icons/hicolor/scalable/apps/tarvex2.svg \
            share/icons/hicolor/16x16/apps/tarvex2.png share/icons/hicolor/256x256/apps/tarvex2.png \
            share/tarvex2/sounds/tarv2.wav share/tarvex2/scripts/required.scp share/tarvex2/scripts/user.scp; do
  [ -f "$root/usr/$file" ] || fail "the installation has no /usr/$file"
done
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$share/metainfo/org.tarvex.tarvex2.metainfo.xml" >/dev/null ||
  fail "appstreamcli rejects the AppStream data"
grep -qx 'Exec=tarvex2 %u' "$desktop" || fail "the desktop entry's Exec line changed"
file -b "$share/icons/hicolor/48x48/apps/tarvex2.png" | grep -q '^PNG image data, 48 x 48' ||
  fail "the 48 px icon is not a 48 x 48 PNG"
file -b "$share/tarvex2/sounds/tarv2.wav" | grep -q 'WAVE audio, Microsoft PCM' || fail "tarv2.wav is no PCM WAV file"

# The menu entry's command, without its link field code, from a new user's empty home.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
command=${exec_line% %u}
home=$scratch/home
mkdir -p "$home" "$scratch/run"
chmod 700 "$scratch/run"
status=0
(cd "$home" && env -u TARVEX_HOME -u XDG_CONFIG_HOME PATH="$root/usr/bin:$PATH" HOME="$home" \
   QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/run" timeout 4 $command >"$scratch/client.log" 2>&1) ||
  status=$?
[ "$status" -eq 124 ] || { cat "$scratch/client.log" >&2; fail "the installed client stopped by itself (exit $status)"; }
folder="$home/.config/Tarvex II"
for file in tarvex2.ini required.scp user.scp tarv2.wav; do
  [ -f "$folder/$file" ] || fail "a first start left no $file in $folder"
done
cmp -s "$folder/tarv2.wav" "$share/tarvex2/sounds/tarv2.wav" || fail "the copied sound differs from the installed one"
[ -z "$(find "$root/usr/bin" -type f ! -name tarvex2 ! -name vbsrun)" ] || fail "the client wrote beside its executable"

# The package.
cpack -G DEB -B "$scratch/package" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$scratch"/package/tarvex2_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6network6 libqt6multimedia6 libc6; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
verdict=0
lintian --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1 || verdict=$?
grep -v 'running with root privileges' "$scratch/lintian.txt" || true
[ "$verdict" -eq 0 ] || fail "lintian finds errors in $(basename "$deb")"
echo "package check: $(basename "$deb") installs, validates and starts"
