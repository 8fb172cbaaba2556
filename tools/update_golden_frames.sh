#!/usr/bin/env bash
# Draws the golden frames again and writes them over the references in
# tests/golden/ (the reduced frames and frames.sha256, the exact digest of
# each full frame with the GL renderer and version that drew them), listing
# each frame that changed and where. Review the changes (git diff --stat
# tests/golden) and commit them with the change that made them. The digests
# are compared only on that renderer and version: written on another machine,
# they move the exact check there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target test-golden-frames vantrel-capture vantrel_data
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! VANTREL_UPDATE_GOLDEN=1 "$root/build/tests/test-golden-frames" >"$report" 2>&1; then
    cat "$report" >&2
    echo "update_golden_frames: the frames could not all be drawn; nothing is complete" >&2
    exit 1
fi
grep '^golden frame' "$report" || echo "no golden frame changed"
