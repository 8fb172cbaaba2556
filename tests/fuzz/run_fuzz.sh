#!/usr/bin/env bash
# Runs one libFuzzer target from a build of tests/fuzz, seeded with the
# hand-made seeds and the data set's files of its kind:
#   bash tests/fuzz/run_fuzz.sh BUILD_FUZZ TARGET LIMIT [DATA_DIR]
# TARGET is obj, png, video or mp3; LIMIT is "600s" to run for ten minutes or
# "2000" to run that many inputs. DATA_DIR holds data/ (default: build/).
# The corpus grows in BUILD_FUZZ/corpus/TARGET, findings land in
# BUILD_FUZZ/findings/TARGET with the sanitizers' reports, and the last line
# printed is "TARGET: N executions, M findings" (crashes, leaks, hangs past
# 30 s, running out of memory, sanitizer reports).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
target=$2
limit=$3
data=${4:-$here/../../build}/data

case "$target" in
obj) data_files=("$data"/3d/*.obj); max_len=65536 ;;
png) data_files=("$data"/textures/*.png "$data"/overlay/*.png); max_len=262144 ;;
video) data_files=("$data"/demo1.avi); max_len=262144 ;;
mp3) data_files=("$data"/music/track.mp3); max_len=65536 ;;
*) echo "unknown target: $target" >&2; exit 2 ;;
esac
case "$limit" in
*s) run_limit=(-max_total_time="${limit%s}") ;;
*) run_limit=(-runs="$limit") ;;
esac

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
seeds=$build/seeds/$target
rm -rf "$seeds"
mkdir -p "$seeds"
cp "$here/seeds/$target"/* "$seeds"/
for file in "${data_files[@]}"; do
    [ -f "$file" ] && cp "$file" "$seeds"/
done

log=$findings/fuzz.log
status=0
# The parsers' own lines about bad input would drown the log, so the target's
# standard error is closed; the sanitizers write their reports to files.
ASAN_OPTIONS=log_path=$findings/asan:detect_leaks=1 \
    UBSAN_OPTIONS=log_path=$findings/ubsan:print_stacktrace=1:halt_on_error=1 \
    nice "$build/fuzz-$target" "$corpus" "$seeds" "${run_limit[@]}" -max_len=$max_len \
    -timeout=30 -rss_limit_mb=2048 -close_fd_mask=2 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'asan.*' -o -name 'ubsan.*' \) | wc -l)
echo "$target: ${executions:-0} executions, $found findings"
[ "$status" -eq 0 ] && [ "$found" -eq 0 ]
