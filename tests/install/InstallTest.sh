#!/usr/bin/env bash
# Installs the build into a temporary prefix (with a space in its path) and runs
# the installed programs from there, then again after moving the whole tree.
# Usage: InstallTest.sh BUILD_DIR SOURCE_DIR SERVICE_PROBE
set -euo pipefail
build=$1 source=$2 probe=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/pre fix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
app="$prefix/lib/lumo"

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

# Every data file the build places beside the programs is installed beside them.
data_files=0
while IFS= read -r -d '' file; do
  is_elf "$file" && continue
  rel=${file#"$build/bin/"}
  cmp -s "$file" "$app/$rel" || fail "$rel is in $build/bin but missing or different in the installed tree"
  data_files=$((data_files + 1))
done < <(find "$build/bin" -type f -print0)
[ "$data_files" -gt 0 ] || fail "the build placed no data beside the programs"
[ -f "$app/OEM.xml" ] && [ -f "$app/English.lng" ] && [ -f "$app/service/targets.xml" ] ||
  fail "OEM.xml, English.lng or service/targets.xml not installed"

# Each user-facing program that was built: installed beside the library, linked
# from bin/, and loading libRedIviRe.so from its own folder, not from the build.
programs=()
for program in lumo_Wizard lumo-settings oemtool lumo-channels lumo-channelmap lumo-serviced; do
  [ -x "$build/bin/$program" ] || continue
  programs+=("$program")
  [ -x "$app/$program" ] || fail "$program not installed in lib/lumo"
  [ "$(readlink "$prefix/bin/$program")" = "../lib/lumo/$program" ] || fail "bin/$program is not a link to ../lib/lumo/$program"
  if readelf -d "$app/$program" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$program keeps the build folder in its RUNPATH"
  fi
  deps=$(ldd "$app/$program")
  if grep -q 'not found' <<<"$deps"; then fail "$program: $(grep 'not found' <<<"$deps")"; fi
  if grep -q libRedIviRe <<<"$deps"; then
    grep -qF "=> $app/libRedIviRe.so" <<<"$deps" || fail "$program loads $(grep libRedIviRe <<<"$deps")"
  fi
done
[ "${#programs[@]}" -gt 0 ] || fail "no program built"
[ -f "$app/libRedIviRe.so" ] || fail "libRedIviRe.so not installed"
# The network way's module: beside the library, which loads it from its own folder.
if [ -f "$build/bin/libRedIviRe_net.so" ]; then
  [ -f "$app/libRedIviRe_net.so" ] || fail "libRedIviRe_net.so not installed beside libRedIviRe.so"
  deps=$(ldd "$app/libRedIviRe_net.so")
  if grep -q 'not found' <<<"$deps"; then fail "libRedIviRe_net.so: $(grep 'not found' <<<"$deps")"; fi
fi

# Desktop entry and icon exist exactly when the wizard is installed.
entry="$prefix/share/applications/lumo_Wizard.desktop"
if [ -x "$app/lumo_Wizard" ]; then
  [ -f "$entry" ] || fail "no desktop entry"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop entry does not validate"
  fi
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not in bin/"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon not installed"
else
  [ ! -e "$entry" ] || fail "desktop entry installed without the wizard"
fi

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" RV_COMMON_DATA_DIR="$work/common" RV_TRACE_SHM_FAIL=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset LUMO_SERVICE_URL RV_XML_DEFAULT_KEY

# The installed OEM.xml decrypts to the record of the source file.
expected_oem=$("$build/bin/oemtool" show --plain "$source/data/OEM.xml" 2>/dev/null)
expected_targets=$(LUMO_SERVICE_STORE="$work/build-store.sqlite" "$probe" | grep '^target ')
[ -n "$expected_targets" ] || fail "the build's service library lists no targets"
oem_value() { sed -n "s|^$1 = ||p" <<<"$expected_oem"; }

check_tree() {
  local prefix=$1 app="$1/lib/lumo" label=$2 out
  out=$("$prefix/bin/oemtool" show 2>"$work/oemtool.err") ||
    { cat "$work/oemtool.err" >&2; fail "$label: oemtool show cannot read the installed OEM.xml"; }
  [ "$out" = "$expected_oem" ] || fail "$label: installed OEM.xml differs from data/OEM.xml"

  if [ -x "$app/lumo-settings" ]; then
    out=$("$prefix/bin/lumo-settings" path) || fail "$label: lumo-settings path"
    local folder="$XDG_CONFIG_HOME/$(oem_value 'main/company_short@name')/$(oem_value 'main/settings_subfolder@name')"
    [[ "$out" == "$folder/"*.ini ]] || fail "$label: lumo-settings path gave $out, not a file in $folder"
  fi

  if [ -x "$app/lumo-channels" ]; then
    local folder="$XDG_CONFIG_HOME/$(oem_value 'main/company_short@name')/$(oem_value 'main/settings_subfolder@name')"
    "$prefix/bin/lumo-channels" --help | grep -qF "$folder/ChannelDatabase.xml" ||
      fail "$label: lumo-channels does not name the default database in $folder"
    printf '{"Version": 1, "UTC": 0, "Tuningspaces": [{"Key": "0008000000FFFFFF", "SystemType": "DVBC", "Name": "Kabel",
      "Tunelocators": [{"Key": "000547900041FFFF", "TSID": 65, "FrequencyKhz": 346000, "Tunerequests": [
      {"Key": "0001000101010100", "Name": "Eins", "SID": 1, "ONID": 1}]}]}]}' >"$work/$label-in.json"
    "$prefix/bin/lumo-channels" convert "$work/$label-in.json" "$work/$label-out.json" >/dev/null ||
      fail "$label: lumo-channels convert"
    out=$("$prefix/bin/lumo-channels" list "$work/$label-out.json") || fail "$label: lumo-channels list"
    grep -q 'DVB-C *346000 .*Eins$' <<<"$out" || fail "$label: lumo-channels list gave: $out"
  fi

  # The installed library finds its service data beside itself.
  out=$(LD_LIBRARY_PATH="$app" LUMO_SERVICE_STORE="$work/$label-store.sqlite" "$probe") ||
    fail "$label: the installed service library does not work"
  [ "$(sed -n 's/^library //p' <<<"$out")" = "$app/libRedIviRe.so" ] || fail "$label: probe loaded $(head -1 <<<"$out")"
  [ "$(grep '^target ' <<<"$out")" = "$expected_targets" ] || fail "$label: targets differ from the build's"
}

check_tree "$prefix" installed
mv "$prefix" "$work/moved"
check_tree "$work/moved" moved
echo "install tree: ${#programs[@]} programs (${programs[*]}), $data_files data files"
