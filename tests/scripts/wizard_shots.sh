#!/bin/sh
# lumo-wizard-shots as the README uses it: pictures of every page, nothing left
# in the temporary folder, and the service that LUMO_SERVICE_URL names.
shots=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
fail() { echo "$*" >&2; exit 1; }

TMPDIR="$work/tmp" "$shots" --debug-pages "$work/pages" >"$work/out" 2>"$work/err" ||
  fail "the page-debug walk failed: $(cat "$work/err")"
[ "$(ls "$work/pages" | grep -c '\.png$')" -eq 10 ] || fail "not 10 pictures: $(ls "$work/pages")"
! ls "$work/tmp" | grep -q lumo-wizard-shots || fail "left behind: $(ls "$work/tmp")"

# Nothing listens there: the walk cannot load the countries and says so.
LUMO_SERVICE_URL=http://127.0.0.1:9/ TMPDIR="$work/tmp" "$shots" "$work/net" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "with an unreachable service the walk ended with $status"
! ls "$work/tmp" | grep -q lumo-wizard-shots || fail "left behind after a failed walk: $(ls "$work/tmp")"

"$shots" --version | grep -q "^lumo-wizard-shots " || fail "no version"
"$shots" >/dev/null 2>&1
[ $? -eq 2 ] || fail "no folder given is not wrong usage"
echo ok
