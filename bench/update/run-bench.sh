#!/usr/bin/env bash
# Update engine speed and memory against the plain tools that do the same
# work, all on one generated game-like tree in one run.
#
#   bench/update/run-bench.sh [BUILD_DIR]
#
# Builds what it needs in BUILD_DIR (default: build), generates the tree,
# publishes it with arvenhold-publish and serves it with nginx on 127.0.0.1.
#
# Environment:
#   ARVENHOLD_BENCH_SCALE  size of the tree: 1 (default) is about 20,000 files
#                          and 2 GiB, with a 1 GiB single file; 0.1 a tenth
#   ARVENHOLD_BENCH_RUNS   runs of each side of a comparison (default 3)
#   ARVENHOLD_BENCH_ONLY   some of: digest unpack scan update rate link memory
#                          (default all)
#   ARVENHOLD_BENCH_DIR    scratch folder (default /tmp/arvenhold-update-bench);
#                          needs about 4 times the tree's size
#   ARVENHOLD_BENCH_KEEP   1 keeps the scratch folder, and a later run with the
#                          same scale reuses its tree and published streams
#   ARVENHOLD_BENCH_IDLE   1 runs both sides of every comparison at the lowest
#                          scheduling priority (SCHED_IDLE), like the engine's
#                          worker; fairer on a machine that is busy with
#                          other work
#
# Compared (each side run ARVENHOLD_BENCH_RUNS times, alternating with its
# peer; the medians are compared):
#   digest  `arvenhold-patch digest BIG` against `md5sum BIG` and
#           `openssl dgst -md5 BIG` (warm cache); and in one process the
#           engine's `fileDigest` against OpenSSL's EVP interface on BIG
#           (arvenhold_bench_digest, which also runs alone: FILE [RUNS])
#   unpack  the engine's verified unpack of one bzip2 stream of BIG written
#           by plain `bzip2 -9` against `lbzip2 -d -n2 < STREAM > FILE` (two
#           cores) and `bzip2 -dc < STREAM > FILE`; and in one process, on
#           one thread, the engine's bzip2 block decoder against libbz2 on
#           every block of that stream (arvenhold_bench_blocks, which also
#           runs alone: STREAM [RUNS])
#   scan    `arvenhold-patch check --full` of the complete tree (nothing to
#           fetch) against `xargs -P2 md5sum` over the same files (two
#           processes, like the engine's two-core pool)
#   update  `arvenhold-patch check --full` of the tree into an empty folder
#           against `lbzip2 -d -n2` over all of the tree's streams, one after
#           another in one pipe, into /dev/null: a bound (no transfer, no
#           writing, no digests) that decodes on both cores as the update does;
#           and in one process, on one thread, all of the tree's streams
#           decoded whole by the engine's decoder without helper threads
#           against libbz2's streaming decompressor (arvenhold_bench_small,
#           which also runs alone: DIRECTORY [RUNS])
#   rate    `arvenhold-patch check --full` of the tree into an empty folder
#           from a second nginx server that sends at most 20 MB/s
#           (`limit_rate 20000000`) against `curl` fetching all of the
#           tree's streams from it into /dev/null: the transfer alone. The
#           engine fetches one stream at a time over one kept-alive
#           connection, so curl does the same (one process, one connection,
#           one stream after another). nginx paces each request on its own
#           and sends a response's last piece (up to sendfile_max_chunk,
#           2 MiB) without a pause, so streams of up to 2 MiB, the tree's
#           small files, come at loopback speed to both sides alike. Also
#           printed: the engine's CPU seconds at 20 MB/s against all cores
#           for curl's time; near 1 the update is bound by the CPU, not the
#           transfer
#   link    the same as rate, with the 20 MB/s counted over the whole
#           connection: both sides fetch through arvenhold_bench_paced_link
#           (a loopback relay in front of the unlimited nginx server that
#           sends every byte of every response at most 20 MB/s), as over a
#           player's line of that speed; the tree's small files are paced
#           too, so the transfer alone takes the tree's bytes / 20 MB/s
#   memory  peak resident size of `arvenhold-patch check --full` fetching BIG
#           into an empty folder, and fetching the whole tree
# The engine's worker thread runs at the lowest scheduling priority, the
# peers at normal priority (unless ARVENHOLD_BENCH_IDLE=1); on a busy machine
# that counts against the engine.
set -euo pipefail

build_dir=$(realpath "${1:-build}")
source_root=$(cd "$(dirname "$0")/../.." && pwd)
scale=${ARVENHOLD_BENCH_SCALE:-1}
runs=${ARVENHOLD_BENCH_RUNS:-3}
only=${ARVENHOLD_BENCH_ONLY:-digest unpack scan update rate link memory}
work=${ARVENHOLD_BENCH_DIR:-/tmp/arvenhold-update-bench}
keep=${ARVENHOLD_BENCH_KEEP:-0}
idle=${ARVENHOLD_BENCH_IDLE:-0}

for tool in md5sum openssl bzip2 lbzip2 curl nginx /usr/bin/time python3 chrt; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || { echo "$tool is not installed" >&2; exit 1; }
done
cmake --build "$build_dir" --parallel 2 \
  --target arvenhold-patch arvenhold-publish arvenhold_bench_game_tree arvenhold_bench_unpack arvenhold_bench_digest \
  arvenhold_bench_blocks arvenhold_bench_small arvenhold_bench_paced_link >/dev/null
patch_tool="$build_dir/tools/patch/arvenhold-patch"
publish="$build_dir/tools/publish/arvenhold-publish"
generator="$build_dir/bench/publish/arvenhold_bench_game_tree"
unpacker="$build_dir/bench/update/arvenhold_bench_unpack"
digest_peers="$build_dir/bench/update/arvenhold_bench_digest"
block_peers="$build_dir/bench/update/arvenhold_bench_blocks"
small_peers="$build_dir/bench/update/arvenhold_bench_small"
paced_link="$build_dir/bench/update/arvenhold_bench_paced_link"

input="$work/input-$scale"   # tree, single big file and published streams
scratch="$work/scratch"      # what the runs write
nginx_pid=
link_pid=
cleanup() {
  # A child killed here ends with a failure of its own: not one of the run's.
  [[ -n $link_pid ]] && kill "$link_pid" 2>/dev/null && wait "$link_pid" 2>/dev/null || true
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$scratch"
  [[ $keep == 1 ]] || rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config"   # the patch tool's settings file
rm -rf "$scratch"
mkdir -p "$scratch"

# ---- Inputs ------------------------------------------------------------------

client="$input/client"
big_dir="$input/big"
site="$input/site"
big="$big_dir/big.bin"
big_bytes=$(awk -v s="$scale" 'BEGIN { b = int(1073741824 * s); if (b < 67108864) b = 67108864; print b }')

# BIG: the first bytes of the tree's files one after another, so it compresses
# like game data.
make_big() {
  mkdir -p "$big_dir"
  (cd "$client" && find . -type f -print0 | sort -z | xargs -0 cat 2>/dev/null) | head -c "$big_bytes" > "$big" || true
}

if [[ ! -f $input/ready ]]; then
  rm -rf "$input"
  mkdir -p "$input"
  echo "generating the tree (scale $scale) ..."
  "$generator" "$client" "$scale"
  make_big
  bzip2 -9 -c "$big" > "$big_dir.bz2"
  echo "publishing ..."
  "$publish" build --server 1 "$client" "$site" > "$input/publish-1.log"
  "$publish" build --server 2 "$big_dir" "$site" > "$input/publish-2.log"
  "$publish" custom-lists "$site" > /dev/null
  touch "$input/ready"
fi
# The client's files, without the lock a scan of a kept tree leaves there.
(cd "$client" && find . -type f ! -name .arvenhold-lock -printf '%P\0' | sort -z) > "$input/files"
(cd "$site/patchlist_1" && find . -type f -name '*.zip' -printf '%P\0' | sort -z) > "$input/streams"
big_stream="$site/patchlist_2/big.bin.zip"
plain_stream="$big_dir.bz2"   # BIG as plain `bzip2 -9` writes it
big_digest=$(md5sum < "$big" | cut -d' ' -f1)

# ---- nginx on loopback -------------------------------------------------------

rate_limit=20000000   # bytes per second of the rate comparison's server
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# answers HOST: true once HOST serves the patch list, within 10 s.
answers() {
  for _ in $(seq 100); do
    curl -sf "http://$1/patchlist_1/patchlist.patchl" -o /dev/null && return
    sleep 0.1
  done
  return 1
}
start_nginx() {
  local prefix="$scratch/nginx" port limited_port
  port=$(free_port)
  limited_port=$(free_port)
  mkdir -p "$prefix"
  "$source_root/demo/nginx-conf.sh" "$prefix" --site "$site" --port "$port" \
    --limited-port "$limited_port" --limit-rate "$rate_limit" > "$prefix/nginx.conf"
  /usr/sbin/nginx -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" &
  nginx_pid=$!
  host="127.0.0.1:$port"
  limited_host="127.0.0.1:$limited_port"
  answers "$host" || { echo "nginx did not start: $(cat "$prefix/error.log")" >&2; exit 1; }
}
start_nginx

# The 20 MB/s line in front of the unlimited server.
start_link() {
  local port
  port=$(free_port)
  "$paced_link" "$port" "${host#*:}" "$rate_limit" &
  link_pid=$!
  link_host="127.0.0.1:$port"
  answers "$link_host" || { echo "the paced link did not start" >&2; exit 1; }
}

# ---- Timing ------------------------------------------------------------------

declare -A walls cpus
# measure NAME COMMAND...: appends the wall-clock and CPU (user + system,
# children included) seconds of one run to NAME's lists.
measure() {
  local name=$1; shift
  local TIMEFORMAT='%R %U %S' times real user system
  times=$( { time at_priority "$@" > /dev/null; } 2>&1 | tail -1 )
  read -r real user system <<< "$times"
  walls[$name]+="$real "
  cpus[$name]+=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f ", u + s }')
}
# at_priority COMMAND...: runs COMMAND at the priority the comparisons use.
at_priority() {
  if [[ $idle == 1 ]]; then
    ( chrt --idle -p 0 "$BASHPID" > /dev/null && "$@" )
  else
    "$@"
  fi
}
median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# compare NAME PEER...: runs NAME's and each peer's preparation and command
# alternately, `runs` times.
compare() {
  local i name
  for ((i = 0; i < runs; i++)); do
    for name in "$@"; do
      "prepare_$name"
      measure "$name" "run_$name"
    done
  done
}

# ---- The comparisons ---------------------------------------------------------

# check SERVER DIR [HOST]: a full check of DIR against HOST (default: the
# unlimited server).
check() {
  local from=${3:-$host}
  "$patch_tool" check --full --server "$1" --dir "$2" --download-host "$from" --custom-list-host "$from"
}

prepare_digest() { :; }
run_digest() { "$patch_tool" digest "$big"; }
prepare_md5sum() { :; }
run_md5sum() { md5sum "$big"; }
prepare_openssl() { :; }
run_openssl() { openssl dgst -md5 "$big"; }

prepare_unpack() { rm -f "$scratch/unpacked"; }
run_unpack() { "$unpacker" "$plain_stream" "$scratch/unpacked" "$big_digest"; }
prepare_lbzip2() { rm -f "$scratch/unpacked"; }
run_lbzip2() { lbzip2 -d -n2 < "$plain_stream" > "$scratch/unpacked"; }
prepare_bzip2() { rm -f "$scratch/unpacked"; }
run_bzip2() { bzip2 -dc < "$plain_stream" > "$scratch/unpacked"; }

prepare_scan() { :; }
run_scan() { check 1 "$client" | tee "$scratch/scan.log"; }
prepare_md5sum_files() { :; }
run_md5sum_files() { (cd "$client" && xargs -0 -P2 -n 64 md5sum < "$input/files"); }

prepare_update() { rm -rf "$scratch/update"; }
run_update() { check 1 "$scratch/update" > "$scratch/update.log"; }
prepare_lbzip2_streams() { :; }
run_lbzip2_streams() { (cd "$site/patchlist_1" && xargs -0 cat < "$input/streams" | lbzip2 -d -n2 > /dev/null); }

prepare_rate() { rm -rf "$scratch/rate"; }
run_rate() { check 1 "$scratch/rate" "$limited_host" > "$scratch/rate.log"; }
prepare_curl_rate() { :; }
run_curl_rate() { curl -sSf -K "$scratch/curl-rate"; }

prepare_link() { rm -rf "$scratch/link"; }
run_link() { check 1 "$scratch/link" "$link_host" > "$scratch/link.log"; }
prepare_curl_link() { :; }
run_curl_link() { curl -sSf -K "$scratch/curl-link"; }

wanted() { [[ " $only " == *" $1 "* ]]; }
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

if wanted digest; then
  cat "$big" > /dev/null
  compare digest md5sum openssl
  "$digest_peers" "$big" "$runs" > "$scratch/digest-peers.txt"
fi
if wanted unpack; then
  cat "$plain_stream" > /dev/null
  compare unpack lbzip2 bzip2
  cmp -s "$big" "$scratch/unpacked" || { echo "unpack: wrong output" >&2; exit 1; }
  rm -f "$scratch/unpacked"
  at_priority "$block_peers" "$plain_stream" "$runs" > "$scratch/block-peers.txt"
fi
if wanted scan; then
  run_md5sum_files > /dev/null   # warms the cache for both sides
  compare scan md5sum_files
  grep -q "Your patch is up to date." "$scratch/scan.log" || { echo "scan: the tree was not up to date" >&2; exit 1; }
fi
if wanted update; then
  run_lbzip2_streams   # warms the cache for both sides
  compare update lbzip2_streams
  grep -q "All files were successfully updated!" "$scratch/update.log" || { echo "update: run failed" >&2; exit 1; }
  diff -rq -x .arvenhold-lock "$client" "$scratch/update" > /dev/null || { echo "update: tree differs" >&2; exit 1; }
  rm -rf "$scratch/update"
  at_priority "$small_peers" "$site/patchlist_1" "$runs" > "$scratch/small-peers.txt"
fi
# against_curl NAME HOST: the full update NAME from HOST into an empty
# folder against curl_NAME, one curl fetching every stream from HOST one
# after another, each into /dev/null; the update must rebuild the tree.
against_curl() {
  tr '\0' '\n' < "$input/streams" |
    awk -v base="http://$2/patchlist_1/" '{ printf "url = \"%s%s\"\noutput = \"/dev/null\"\n", base, $0 }' \
    > "$scratch/curl-$1"
  (cd "$site/patchlist_1" && xargs -0 cat < "$input/streams" > /dev/null)   # warms the cache for both sides
  compare "$1" "curl_$1"
  grep -q "All files were successfully updated!" "$scratch/$1.log" || { echo "$1: run failed" >&2; exit 1; }
  diff -rq -x .arvenhold-lock "$client" "$scratch/$1" > /dev/null || { echo "$1: tree differs" >&2; exit 1; }
  rm -rf "$scratch/$1"
}
if wanted rate; then against_curl rate "$limited_host"; fi
if wanted link; then
  start_link
  against_curl link "$link_host"
fi
peak_kib=
tree_peak_kib=
# peak_of SERVER: the peak resident KiB of a full update from SERVER into an
# empty folder.
peak_of() {
  rm -rf "$scratch/memory"
  /usr/bin/time -v -o "$scratch/memory.time" "$patch_tool" check --full --server "$1" --dir "$scratch/memory" \
    --download-host "$host" --custom-list-host "$host" > /dev/null
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$scratch/memory.time"
}
if wanted memory; then
  peak_kib=$(peak_of 2)
  cmp -s "$big" "$scratch/memory/big.bin" || { echo "memory: wrong output" >&2; exit 1; }
  tree_peak_kib=$(peak_of 1)
  diff -rq -x .arvenhold-lock "$client" "$scratch/memory" > /dev/null || { echo "memory: tree differs" >&2; exit 1; }
  rm -rf "$scratch/memory"
fi

# ---- Report ------------------------------------------------------------------

size_of() { du -sb "$1" | cut -f1; }
mib() { awk -v b="$1" 'BEGIN { printf "%.0f MiB", b / 1048576 }'; }
echo
echo "tree: $(tr -cd '\0' < "$input/files" | wc -c) files, $(mib "$(size_of "$client")") (scale $scale);" \
  "BIG: $(mib "$(stat -c %s "$big")"), stream $(mib "$(stat -c %s "$big_stream")")"
echo "$(nproc) cores; load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg); $runs runs each;" \
  "$([[ $idle == 1 ]] && echo "both sides" || echo "peers at normal priority,") engine worker at SCHED_IDLE"
printf '%-14s %10s %10s\n' "median" "wall s" "cpu s"
for name in digest md5sum openssl unpack lbzip2 bzip2 scan md5sum_files update lbzip2_streams rate curl_rate link \
  curl_link; do
  [[ -n ${walls[$name]:-} ]] || continue
  printf '%-14s %10s %10s\n' "$name" "$(median "${walls[$name]}")" "$(median "${cpus[$name]}")"
done
echo

# verdict LABEL VALUE RELATION TARGET
verdict() {
  local result
  result=$(awk -v v="$2" -v t="$4" -v r="$3" 'BEGIN {
    ok = (r == ">=") ? v >= t : (r == "<=") ? v <= t : v < t
    print ok ? "PASS" : "MISS"
  }')
  printf '%-58s %6s  (target %s %s)  %s\n' "$1" "$2" "$3" "$4" "$result"
}
# cpu_share NAME PEER: NAME's CPU seconds against all cores for PEER's wall
# time; near 1 NAME is bound by the CPU, not by the transfer.
cpu_share() {
  printf '%-58s %6s\n' "its cpu s / ($(nproc) cores x curl's wall s)" \
    "$(awk -v c="$(median "${cpus[$1]}")" -v w="$(median "${walls[$2]}")" -v n="$(nproc)" \
      'BEGIN { printf "%.2f", c / (n * w) }')"
}
ratio() { awk -v a="$(median "${walls[$1]}")" -v b="$(median "${walls[$2]}")" 'BEGIN { printf "%.2f", a / b }'; }
if wanted digest; then
  faster=md5sum
  awk -v a="$(median "${walls[openssl]}")" -v b="$(median "${walls[md5sum]}")" 'BEGIN { exit !(a < b) }' && faster=openssl
  verdict "digest speed / faster of md5sum, openssl ($faster)" "$(ratio "$faster" digest)" ">=" 1.00
  head -3 "$scratch/digest-peers.txt"
  verdict "MD5 library speed / OpenSSL EVP, wall, in one process" \
    "$(awk -F': ' '/EVP speed, wall/ { print $2 }' "$scratch/digest-peers.txt")" ">=" 0.95
  verdict "MD5 library speed / OpenSSL EVP, cpu, in one process" \
    "$(awk -F': ' '/EVP speed, cpu/ { print $2 }' "$scratch/digest-peers.txt")" ">=" 0.95
fi
if wanted unpack; then
  verdict "unpack speed (bzip2 -9 stream) / lbzip2 -d -n2" "$(ratio lbzip2 unpack)" ">=" 0.75
  verdict "unpack speed (bzip2 -9 stream) / bzip2 -dc" "$(ratio bzip2 unpack)" ">=" 1.80
  head -3 "$scratch/block-peers.txt"
  grep "block decoder speed" "$scratch/block-peers.txt"
fi
if wanted scan; then verdict "full-check scan speed / xargs -P2 md5sum" "$(ratio md5sum_files scan)" ">=" 1.00; fi
if wanted update; then
  verdict "full update time / lbzip2 -d -n2 over all streams" "$(ratio update lbzip2_streams)" "<=" 1.20
  head -3 "$scratch/small-peers.txt"
  grep "decoder speed" "$scratch/small-peers.txt"
fi
if wanted rate; then
  verdict "full update at 20 MB/s / curl of all streams at 20 MB/s" "$(ratio rate curl_rate)" "<=" 1.10
  cpu_share rate curl_rate
fi
if wanted link; then
  verdict "full update on a 20 MB/s line / curl on the same line" "$(ratio link curl_link)" "<=" 1.10
  cpu_share link curl_link
fi
if wanted memory; then
  verdict "peak resident MiB while fetching BIG ($(mib "$(stat -c %s "$big")"))" \
    "$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')" "<" 64
  verdict "peak resident MiB of a full update of the tree" \
    "$(awk -v k="$tree_peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')" "<" 64
fi
