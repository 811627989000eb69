#!/usr/bin/env bash
# Builds lumo-serviced when needed and starts it for local use: on 127.0.0.1:8470
# with the account store under $XDG_DATA_HOME/lumo unless told otherwise.
# Arguments go to the server, e.g.:  scripts/run-serviced.sh --listen 127.0.0.1:0 --store /tmp/lumo.sqlite
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/configure.sh >&2
# Build output goes to stderr: stdout carries only the server's "listening on" line.
cmake --build "$BUILD_DIR" -j"$(nproc)" --target lumo-serviced >&2
exec "$BUILD_DIR/bin/lumo-serviced" "$@"
