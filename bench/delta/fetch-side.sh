#!/usr/bin/env bash
# The launcher's side of bench/delta, run by run-bench.sh once the packs and
# their unsigned publishes are written:
#
#   bench/delta/fetch-side.sh WORK BUILD_DIR
#
# For each edit, WORK/published/<edit> is served by `arvenhold-publish
# serve` on loopback, and arvenhold-patch brings a copy of WORK/packs/base
# to it twice, side by side in this run: by delta and with --no-delta (the
# whole stream), both capped at 20 MB/s. Per edit and way: the bytes fetched
# (the answers' bodies from the patcher's log, plus each request's and
# answer's HTTP header as curl measures them on the same server), the time
# of the run, its peak memory (the largest resident set) and its peak disk
# beyond the base pack (the client folder polled every 50 ms), and the
# ratio of the delta's time to the whole stream's. Every run's pack is
# checked against the edit's. Last, the same for a delta that gives way to
# the whole stream (the replace edit with a damaged index).
set -euo pipefail

work=$(realpath "$1")
build_dir=$(realpath "$2")
patch="$build_dir/tools/patch/arvenhold-patch"
publish="$build_dir/tools/publish/arvenhold-publish"
rate=20000000
for tool in "$patch" "$publish" curl /usr/bin/time; do
  [[ -x $tool ]] || command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

scratch="$work/fetch"
mkdir -p "$scratch"
server_pid=
trap '[[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null; true' EXIT

# Serves $1; sets `port`.
serve() {
  "$publish" serve "$1" --port 0 --bind 127.0.0.1 >"$scratch/serve.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    port=$(sed -nE 's|.*:([0-9]+)/$|\1|p' "$scratch/serve.log" | head -1)
    [[ -n $port ]] && return
    sleep 0.05
  done
  echo "the server did not start: $(cat "$scratch/serve.log")" >&2
  exit 1
}

# The bytes one request and its answer's header take, for a range request.
header_bytes() {
  curl -s -o /dev/null -r 100-199 -w '%{size_request} %{size_header}' "http://127.0.0.1:$port/patchlist_1/pack.dat.zip" |
    awk '{print $1 + $2}'
}

# The largest size of folder $1 while process $2 runs, in bytes.
watch_disk() {
  local folder=$1 pid=$2 peak=0 now
  while kill -0 "$pid" 2>/dev/null; do
    now=$(du -sb "$folder" 2>/dev/null | cut -f1 || echo 0)
    ((now > peak)) && peak=$now
    sleep 0.05
  done
  echo "$peak"
}

base_bytes=$(stat -c %s "$work/packs/base/pack.dat")
want_rows=()
printf '%-8s %-6s %14s %10s %9s %12s %14s %s\n' edit way "bytes fetched" requests "time (s)" "peak memory" "peak disk" "time vs whole"
# One edit: ROOT served, a copy of the base pack brought to WANTED by delta
# and with --no-delta; prints a row for each way.
measure() {
  local edit=$1 root=$2 wanted=$3
  serve "$root"
  per_request=$(header_bytes)
  want=$(md5sum <"$wanted" | cut -d' ' -f1)
  declare -A seconds=()
  for way in delta whole; do
    client="$scratch/$edit-$way"
    rm -rf "$client"
    cp -r "$work/packs/base" "$client"
    flags=()
    [[ $way == whole ]] && flags=(--no-delta)
    /usr/bin/time -f '%e %M' -o "$scratch/time" "$patch" --verbose check --full --server 1 --dir "$client" \
      --download-host "127.0.0.1:$port" --limit-rate "$rate" "${flags[@]}" >/dev/null 2>"$scratch/log" &
    run_pid=$!
    disk=$(watch_disk "$client" "$run_pid")
    wait "$run_pid" || { echo "the $way run of $edit failed:" >&2; tail -5 "$scratch/log" >&2; exit 1; }
    got=$(md5sum <"$client/pack.dat" | cut -d' ' -f1)
    [[ $got == "$want" ]] || { echo "the $way run of $edit left another pack.dat" >&2; exit 1; }
    # The pack's index and stream answers: "fetched URL: N bytes in ...".
    read -r bodies requests < <(grep -E 'fetched http://[^ ]*pack\.dat\.zip(\.idx)?: ' "$scratch/log" |
      sed -E 's/.*: ([0-9]+) bytes in .*/\1/' | awk '{s += $1; n++} END {print s + 0, n + 0}')
    read -r took memory <"$scratch/time"
    seconds[$way]=$took
    versus=
    [[ $way == whole ]] && versus=$(awk -v d="${seconds[delta]}" -v w="$took" 'BEGIN {printf "%.2f", d / w}')
    printf '%-8s %-6s %14d %10d %9s %9d KiB %10d KiB %s\n' "$edit" "$way" $((bodies + requests * per_request)) \
      "$requests" "$took" "$memory" $(((disk - base_bytes) / 1024)) "$versus"
    rm -rf "$client"
  done
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=
}

for edit in replace insert append all; do
  measure "$edit" "$work/published/$edit" "$work/packs/$edit/pack.dat"
done

# A delta that gives way: the replace edit's publish with its index cut
# short, so the delta run fetches the index, refuses it and fetches the
# stream whole (target: at most 1.1 times the --no-delta run). The copy
# shares the publish's files by hard links; the index is replaced, not
# written through its link.
fallback_root="$scratch/published-fallback"
rm -rf "$fallback_root"
cp -al "$work/published/replace" "$fallback_root"
index="$fallback_root/patchlist_1/pack.dat.zip.idx"
head -c 100 "$index" >"$index.cut"
mv "$index.cut" "$index"
measure fallback "$fallback_root" "$work/packs/replace/pack.dat"
rm -rf "$fallback_root"
echo "bytes fetched: the pack's index and stream answers with their HTTP headers ($per_request bytes a request)"
echo "time vs whole: the delta run's time over the --no-delta run's, both capped at $rate bytes/s"
echo "fallback: the replace edit with its index cut short (target: time vs whole <= 1.1)"
