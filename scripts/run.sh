#!/usr/bin/env bash
# Builds what the wizard needs and starts it with the embedded service.
set -euo pipefail
cd "$(dirname "$0")/.."

# A wizard nobody can see would wait for ever: without a display only --help and
# --version make sense (a platform named in QT_QPA_PLATFORM is the caller's choice).
info=0
for arg in "$@"; do
  case "$arg" in --help|-h|--version) info=1 ;; esac
done
if [ "$info" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the wizard cannot be shown." >&2
  echo "run.sh: to see its pages without a display, take pictures of them: build/bin/lumo-wizard-shots DIR" >&2
  exit 1
fi

. scripts/configure.sh
cmake --build "$BUILD_DIR" -j"$(nproc)" --target lumo_Wizard

if [ ! -x "$BUILD_DIR/bin/lumo_Wizard" ]; then
  echo "run.sh: the build has no wizard program ($BUILD_DIR/bin/lumo_Wizard); is Qt 6 installed?" >&2
  exit 1
fi
exec "$BUILD_DIR/bin/lumo_Wizard" "$@"
