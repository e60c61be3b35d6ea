#!/usr/bin/env bash
# Delta updates, measured side by side in one run:
#
#   bench/delta/run-bench.sh [BUILD_DIR]
#
# 1. arvenhold_bench_delta_packs writes the packs from real content of this
#    machine (WORK/packs): a 256 MiB binary pack (base), its four edits
#    (replace, insert, append, all), the edits' new bytes and a 64 MiB text
#    pack.
# 2. arvenhold_bench_delta prints the publisher's figures: stream size and
#    build time against the fixed pieces used before, index size per GiB,
#    and for each edit the bytes a launcher holding the base pack fetches
#    against the ideal and the whole stream.
# 3. arvenhold-publish publishes the base pack into WORK/published/base and
#    each edit as a release after it into WORK/published/<edit>, and the
#    lines of its report that give the patch size are shown.
# 4. The launcher's side, bench/delta/fetch-side.sh, when it is there: it is
#    given WORK and BUILD_DIR and fetches each release into a copy of the
#    base client.
#
# Environment:
#   ARVENHOLD_BENCH_DIR      scratch folder (default /tmp/arvenhold-delta-bench);
#                            needs about 3 GB, removed at the end
#   ARVENHOLD_BENCH_KEEP     1 keeps it
#   ARVENHOLD_BENCH_THREADS  compressing threads (default: one per core)
#   ARVENHOLD_BENCH_ROUNDS   runs of each way for the build time (default 3)
#   ARVENHOLD_BENCH_BINARY_MIB, ARVENHOLD_BENCH_TEXT_MIB  pack sizes (256, 64)
set -euo pipefail

here=$(dirname "$(realpath "$0")")
build_dir=$(realpath "${1:-build}")
publish="$build_dir/tools/publish/arvenhold-publish"
packs_tool="$build_dir/bench/delta/arvenhold_bench_delta_packs"
bench="$build_dir/bench/delta/arvenhold_bench_delta"
work=${ARVENHOLD_BENCH_DIR:-/tmp/arvenhold-delta-bench}
threads=${ARVENHOLD_BENCH_THREADS:-$(nproc)}
rounds=${ARVENHOLD_BENCH_ROUNDS:-3}
for tool in "$publish" "$packs_tool" "$bench"; do
  [[ -x $tool ]] || { echo "missing $tool: build the project first" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"
[[ ${ARVENHOLD_BENCH_KEEP:-0} == 1 ]] || trap 'rm -rf "$work"' EXIT

"$packs_tool" "$work/packs" "${ARVENHOLD_BENCH_BINARY_MIB:-256}" "${ARVENHOLD_BENCH_TEXT_MIB:-64}"
echo
"$bench" "$work/packs" "$threads" "$rounds"

echo
echo "arvenhold-publish build of each edit after the base pack:"
mkdir -p "$work/published"
"$publish" build --server 1 --jobs "$threads" "$work/packs/base" "$work/published/base" >/dev/null
for edit in replace insert append all; do
  # Hard links: a build replaces files by renaming, so the base stays intact.
  cp -al "$work/published/base" "$work/published/$edit"
  echo "  $edit:"
  "$publish" build --server 1 --jobs "$threads" "$work/packs/$edit" "$work/published/$edit" |
    grep -E "changed pack.dat|previous publish fetches" | sed 's/^ */    /'
done

if [[ -x $here/fetch-side.sh ]]; then
  echo
  "$here/fetch-side.sh" "$work" "$build_dir"
fi
