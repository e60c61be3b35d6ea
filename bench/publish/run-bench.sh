#!/usr/bin/env bash
# Publishing speed: `arvenhold-publish build` against the plain tools an
# operator would otherwise script, all on the same generated tree in one run.
#
#   bench/publish/run-bench.sh [BUILD_DIR]
#
# Environment:
#   ARVENHOLD_BENCH_SCALE  size of the tree: 1 (default) is about 20,000 files
#                          and 2 GiB; 0.1 a tenth of the files and bytes
#   ARVENHOLD_BENCH_DIR    scratch folder (default /tmp/arvenhold-publish-bench);
#                          needs about 3 times the tree's size, removed at the end
#
# Compared, each writing one bzip2 stream per file (block size 900k):
#   publish     arvenhold-publish build (digest + compression, all cores)
#   bzip2       `bzip2 -c FILE > OUT` for each file, one after another
#   lbzip2      `lbzip2 -n 2 -c FILE > OUT` for each file, one after another
#               (lbzip2 splits a file over both cores and writes one stream)
#   lbzip2-tar  `tar -c TREE | lbzip2 -n 2`: one stream for the whole tree, so
#               no per-file process start; a throughput bound, not a usable
#               publication
#   rebuild     arvenhold-publish build again after changing one small file,
#               as a share of the first build (a file whose stat is the one
#               the first build recorded is not read again)
# Each is run once and timed in wall-clock and CPU seconds (user + system);
# on a shared machine the wall-clock ratios move with the load, the CPU
# figures much less.
set -euo pipefail

build_dir=$(realpath "${1:-build}")
publish="$build_dir/tools/publish/arvenhold-publish"
generator="$build_dir/bench/publish/arvenhold_bench_game_tree"
scale=${ARVENHOLD_BENCH_SCALE:-1}
work=${ARVENHOLD_BENCH_DIR:-/tmp/arvenhold-publish-bench}
for tool in "$publish" "$generator"; do
  [[ -x $tool ]] || { echo "missing $tool: build the project first" >&2; exit 1; }
done
command -v lbzip2 >/dev/null || { echo "lbzip2 is not installed" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
client="$work/client"
"$generator" "$client" "$scale"
(cd "$client" && find . -type f | sort) > "$work/files"
(cd "$client" && find . -type d) > "$work/folders"

declare -A wall cpu
# measure NAME COMMAND...: wall-clock and CPU (user + system, children
# included) seconds of one run.
measure() {
  local name=$1; shift
  local TIMEFORMAT='%R %U %S' times
  times=$( { time "$@" > /dev/null; } 2>&1 | tail -1 )
  read -r real user system <<< "$times"
  wall[$name]=$real
  cpu[$name]=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

# Runs one compressor over every file, one process after another.
per_file() {
  local out=$1; shift
  (cd "$out" && xargs -a "$work/folders" mkdir -p)
  while IFS= read -r file; do
    "$@" -c "$client/$file" > "$out/$file.zip"
  done < "$work/files"
}

publish_into() { "$publish" build --server 1 "$client" "$1" > "$1.log"; }
tar_lbzip2() { tar -C "$client" -cf - . | lbzip2 -9 -n 2 > "$work/tree.tar.bz2"; }
size_of() { du -sb "$1" | cut -f1; }
declare -A bytes

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
sync
measure publish publish_into "$work/published"
bytes[publish]=$(size_of "$work/published")
for tool in bzip2 lbzip2; do
  mkdir -p "$work/$tool"
  if [[ $tool == bzip2 ]]; then measure bzip2 per_file "$work/bzip2" bzip2 -9
  else measure lbzip2 per_file "$work/lbzip2" lbzip2 -9 -n 2; fi
  bytes[$tool]=$(size_of "$work/$tool")
  rm -rf "${work:?}/$tool"
done
measure lbzip2-tar tar_lbzip2
bytes[lbzip2-tar]=$(size_of "$work/tree.tar.bz2")
rm -f "$work/tree.tar.bz2"

first_small=$(grep -m1 '/obj' "$work/files")
printf 'changed' >> "$client/$first_small"
measure rebuild publish_into "$work/published"
grep -q "1 changed" "$work/published.log" || { echo "the rebuild did not see the change" >&2; exit 1; }
bytes[rebuild]=${bytes[publish]}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "tree: $(wc -l < "$work/files") files, $(size_of "$client") bytes (scale $scale), $(nproc) cores," \
  "load average before: $load_before"
printf '%-12s %10s %10s %14s\n' "" "wall s" "cpu s" "bytes out"
for name in publish bzip2 lbzip2 lbzip2-tar rebuild; do
  printf '%-12s %10s %10s %14s\n' "$name" "${wall[$name]}" "${cpu[$name]}" "${bytes[$name]}"
done
echo "publish speed-up over sequential bzip2 (wall):  $(ratio "${wall[bzip2]}" "${wall[publish]}")x (target >= 1.7)"
echo "publish / lbzip2 per file (wall):               $(ratio "${wall[publish]}" "${wall[lbzip2]}") (target <= 1.1)"
echo "publish / lbzip2 over one tar (wall):           $(ratio "${wall[publish]}" "${wall[lbzip2-tar]}")"
echo "publish / sequential bzip2 (cpu):               $(ratio "${cpu[publish]}" "${cpu[bzip2]}")"
echo "rebuild after one change / first build (wall):  $(awk -v a="${wall[rebuild]}" -v b="${wall[publish]}" 'BEGIN { printf "%.2f", 100 * a / b }') % (target < 1 %)"
