#!/usr/bin/env bash
# Reports the built UI bundle against its size budgets: the page script in
# plain bytes, and the whole bundle as the host stores it (Brotli, packed by
# the same tool the build uses). A report only: it never fails on a figure.
# Run after scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
packer="${QUORVEL_PACKER_BIN:-build/host/quorvel-asset-packer}"
[ -x "$packer" ] || { echo "bundle size: run scripts/build.sh first ($packer missing)" >&2; exit 2; }
[ -d dist/assets ] || { echo "bundle size: dist/ missing; run scripts/build.sh first" >&2; exit 2; }

script_budget=285000
bundle_budget=860000
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

script_bytes=0
for f in dist/assets/*.js; do script_bytes=$((script_bytes + $(stat -c %s "$f"))); done
packed="$("$packer" dist "$scratch/bundle.cpp")"
stored="$(sed -E 's/.* ([0-9]+) bytes stored for ([0-9]+) bytes.*/\1/' <<<"$packed")"
plain="$(sed -E 's/.* ([0-9]+) bytes stored for ([0-9]+) bytes.*/\2/' <<<"$packed")"

printf '%-34s %9s %9s\n' "" bytes budget
printf '%-34s %9d %9d\n' "UI script (plain)" "$script_bytes" "$script_budget"
printf '%-34s %9d %9d\n' "whole bundle (stored)" "$stored" "$bundle_budget"
printf '%-34s %9d\n' "whole bundle (plain)" "$plain"
echo
echo "files, plain bytes:"
find dist -type f -printf '%s\t%P\n' | sort -rn
