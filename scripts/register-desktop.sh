#!/usr/bin/env bash
# Declares the quorvel: URL scheme for the current user, so that a browser can
# hand sign-in links back to the running app.
set -euo pipefail
cd "$(dirname "$0")/.."
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
# QUORVEL_DESKTOP_BIN: another build of the host (the e2e tests register their test variant).
host_bin="${QUORVEL_DESKTOP_BIN:-$(pwd)/build/host/quorvel}"
[ -f host/com.quorvel.desktop.desktop ] || exit 0
sed "s|@QUORVEL_BIN@|$host_bin|g" host/com.quorvel.desktop.desktop > "$apps/com.quorvel.desktop.desktop"
update-desktop-database "$apps" 2>/dev/null || true
xdg-mime default com.quorvel.desktop.desktop x-scheme-handler/quorvel 2>/dev/null || true
