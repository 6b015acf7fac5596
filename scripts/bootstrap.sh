#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, run and test
# Quorvel. Idempotent: does nothing that is already done.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t wanted < <(grep -v -e '^#' -e '^\s*$' scripts/apt-packages.txt)
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# npm packages only when the lock file changed since the last install. A
# fresh clone gets a clean `npm ci`; an existing tree is updated in place so
# that nothing running from node_modules loses its files.
stamp=node_modules/.quorvel-lock-stamp
if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
elif [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm install --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
