#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop host.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
qd_setup
qd_build "$QD_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_BUILD_TESTS=OFF
exec "$QD_ROOT/build/host/desktop/quindle-desktop" "$@"
