#!/usr/bin/env bash
# Builds the Debian package from the build's CPack configuration into a temporary
# folder and checks that it holds what a prefix install holds, owned by root and
# not world-writable, with its library dependencies declared, and that a program
# runs from the unpacked package.
# Usage: DebPackageTest.sh BUILD_DIR
set -euo pipefail
build=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/out/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}

dpkg-deb -c "$deb" >"$work/contents"
bad=$(awk '$2 != "root/root"' "$work/contents")
[ -z "$bad" ] || fail "entries not owned by root: $bad"
bad=$(awk 'substr($1, 1, 1) != "l" && substr($1, 9, 1) == "w"' "$work/contents")
[ -z "$bad" ] || fail "world-writable entries: $bad"

# Same files and links as an install into /usr.
cmake --install "$build" --prefix "$work/ref/usr" >/dev/null
dpkg-deb -x "$deb" "$work/root"
listing() { (cd "$1" && find . -mindepth 1 \( -type f -printf '%p\n' -o -type l -printf '%p -> %l\n' \) | sort); }
diff <(listing "$work/ref") <(listing "$work/root") || fail "package and prefix install differ (< install, > package)"

[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6' <<<"$depends" || fail "Depends lacks libc6: '$depends'"
if [ -e "$work/root/usr/lib/lumo/lumo_Wizard" ]; then
  grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks the Qt widgets library: '$depends'"
fi
if grep -q 'libRedIviRe' <<<"$depends"; then fail "Depends names the library the package carries: '$depends'"; fi

# What Debian asks of a package beyond its files: a machine-readable copyright
# file, a manual page for every command in /usr/bin, the AppStream metadata of
# the desktop program, and no ldconfig for libraries in a private folder.
head -1 "$work/root/usr/share/doc/lumo-setup/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "no machine-readable copyright file"
for command in "$work"/root/usr/bin/*; do
  name=$(basename "$command")
  page="$work/root/usr/share/man/man1/$name.1.gz"
  [ -f "$page" ] || fail "no manual page for $name"
  zcat "$page" | grep -q '^\.SH NAME' || fail "the manual page of $name has no NAME section"
  zcat "$page" | grep -q '^\.TP' || fail "the manual page of $name lists no options"
done
if [ -e "$work/root/usr/bin/lumo_Wizard" ]; then
  ls "$work"/root/usr/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "no AppStream metadata"
fi
dpkg-deb -e "$deb" "$work/control"
if grep -rl ldconfig "$work/control" >/dev/null; then fail "maintainer scripts run ldconfig: $(grep -rl ldconfig "$work/control")"; fi

XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data" HOME="$work/home" \
  RV_COMMON_DATA_DIR="$work/common" RV_TRACE_SHM_FAIL=1 env -u RV_XML_DEFAULT_KEY \
  "$work/root/usr/bin/oemtool" show >/dev/null || fail "oemtool from the package cannot read its OEM.xml"
echo "package $(basename "$deb"): $(grep -c . "$work/contents") entries; Depends: $depends"
