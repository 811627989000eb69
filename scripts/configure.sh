#!/usr/bin/env bash
# Sourced by the other scripts: installs what is missing and configures the build
# folder ($BUILD_DIR, default "build") unless it is configured already.
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
