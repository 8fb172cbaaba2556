#!/usr/bin/env bash
# The suite's short run of every fuzz target: builds tests/fuzz with clang in
# BUILD_FUZZ and runs each target over a fixed number of inputs, seeded from
# the data set under DATA_DIR/data, so the targets keep building and running.
#   bash tests/fuzz/short_runs.sh BUILD_FUZZ DATA_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$1
data_dir=$2
source_dir=$(cd "$here" && pwd)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$source_dir" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# One compiler at a time: under ctest -j 2 this test holds one of the two
# slots, and a build at full parallelism would starve the test beside it.
nice cmake --build "$build" --parallel 1 >/dev/null
rm -rf "$build/findings"
failed=0
for target in obj png video mp3; do
    bash "$here/run_fuzz.sh" "$build" "$target" 2000 "$data_dir" || failed=1
done
exit $failed
