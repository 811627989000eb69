#!/usr/bin/env bash
# Builds what is missing and starts the setup wizard with the embedded service.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/configure.sh
cmake --build "$BUILD_DIR" -j"$(nproc)"

if [ ! -x "$BUILD_DIR/bin/lumo_Wizard" ]; then
  echo "run.sh: the build has no wizard program ($BUILD_DIR/bin/lumo_Wizard); is Qt 6 installed?" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
exec "$BUILD_DIR/bin/lumo_Wizard" "$@"
