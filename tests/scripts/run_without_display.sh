#!/bin/sh
# scripts/run.sh without a display must end at once with a word on what to do,
# not start a wizard nobody sees (nor build anything first).
source_dir=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM BUILD_DIR=/nonexistent-build \
  timeout 20 bash "$source_dir/scripts/run.sh" >/dev/null 2>"$err"
status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
  echo "run.sh ended with status $status" >&2
  exit 1
fi
grep -q "no display" "$err" || { echo "no word about the display:" >&2; cat "$err" >&2; exit 1; }
grep -q "lumo-wizard-shots" "$err" || { echo "no hint to lumo-wizard-shots:" >&2; cat "$err" >&2; exit 1; }
[ ! -e /nonexistent-build ] || { echo "run.sh configured a build" >&2; exit 1; }
echo "ok"
