#!/usr/bin/env bash
# Runs docs/OPERATOR-QUICKSTART.md as written: every ```sh block in order, in
# one shell, with the settings of the first block pointed at a scratch
# folder and at nginx on loopback. Lines that start with `sudo` (installing
# the server block into /etc/nginx, reloading nginx) are left out; in their
# place the test starts nginx in the foreground with the very server block
# the page wrote, listening on loopback. The ```bash block (the launcher
# build) is not run; the build settings it names must exist.
#
# Usage: quickstart-test.sh SOURCE_DIR BUILD_DIR PUBLISH_PROGRAM PATCH_PROGRAM
set -euo pipefail

source_dir=$(cd "$1" && pwd) build=$2 publish=$3 patch=$4
page=$source_dir/docs/OPERATOR-QUICKSTART.md
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "nginx is not installed (scripts/setup installs it)" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/arvenhold-quickstart-XXXXXX")
cleanup() {
  if [ -f "$scratch/nginx/nginx.pid" ]; then kill "$(cat "$scratch/nginx/nginx.pid")" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The fenced blocks of one kind, each followed by a line "#--block--".
blocks() { awk -v kind="$1" '/^```/ { if (inside) { print "#--block--"; inside = 0; next } if ($0 == "```" kind) { inside = 1; next } } inside' "$page"; }
blocks sh >"$scratch/blocks.sh"
[ "$(grep -c '^#--block--$' "$scratch/blocks.sh")" -ge 6 ] || fail "the page has fewer than 6 sh blocks"
for name in SITE HOST KEYS OFFLINE; do
  grep -q "^$name=" "$scratch/blocks.sh" || fail "the page's settings do not set $name"
done

# The build settings the launcher build names exist in this build.
while read -r setting; do
  grep -q "^$setting:" "$build/CMakeCache.txt" || fail "the launcher build names $setting, which the build does not have"
done < <(blocks bash | grep -o -- '-D[A-Z_]*=' | sed 's/^-D//; s/=$//' | sort -u)

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$scratch/home" "$scratch/nginx"
for server in 1 2; do  # the game clients that step 1 asks for
  client=$scratch/srv/arvenhold/clients/$server
  mkdir -p "$client/system" "$client/data"
  head -c $((40000 + server)) /dev/urandom >"$client/system/game.exe"
  head -c 200000 /dev/urandom >"$client/data/world-$server.pak"
  printf 'server %s\r\n' "$server" >"$client/readme.txt"
done

# The script: the page's blocks; after the first, the test's settings; the
# sudo lines out; after the block that installs the server block, nginx.
{
  echo 'set -euo pipefail'
  echo "start_nginx() {"
  echo "  sed 's|listen 80;|listen 127.0.0.1:$port;|' \"\$SITE/nginx-arvenhold.conf\" >'$scratch/nginx/site.conf'"
  echo "  '$source_dir/demo/nginx-conf.sh' '$scratch/nginx' --access-log --include '$scratch/nginx/site.conf'" \
       ">'$scratch/nginx/nginx.conf'"
  echo "  '$nginx' -t -q -p '$scratch/nginx' -c '$scratch/nginx/nginx.conf'"
  echo "  '$nginx' -p '$scratch/nginx' -c '$scratch/nginx/nginx.conf' &"
  echo "  for _ in \$(seq 50); do curl -so /dev/null 'http://127.0.0.1:$port/Settings.txt' && return 0; sleep 0.1; done"
  echo "  echo 'nginx did not answer' >&2; cat '$scratch/nginx/error.log' >&2; return 1"
  echo "}"
  block=0
  while IFS= read -r line; do
    if [ "$line" = '#--block--' ]; then
      block=$((block + 1))
      if [ "$block" = 1 ]; then
        echo "SITE='$scratch/srv/arvenhold' HOST='127.0.0.1:$port' KEYS=\"\$HOME/arvenhold-keys\" OFFLINE='$scratch/offline'"
        echo "mkdir -p \"\$OFFLINE\""
      fi
      if [ "${installs_nginx:-0}" = 1 ]; then echo start_nginx; installs_nginx=0; fi
      echo "echo '--- block $block done'"
      continue
    fi
    case $line in
      sudo\ *) installs_nginx=1; echo ": left out: ${line//\'/}" ;;
      *) echo "${line//\/usr\/share\/doc\/arvenhold-tools\//$source_dir/deploy/}" ;;
    esac
  done <"$scratch/blocks.sh"
} >"$scratch/quickstart.sh"

tools=$(dirname "$publish"):$(dirname "$patch"):$source_dir/deploy
if ! (cd "$scratch/home" && env -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME="$scratch/home" PATH="$tools:$PATH" \
        bash "$scratch/quickstart.sh") >"$scratch/run.log" 2>&1; then
  cat "$scratch/run.log" >&2
  echo "--- the script that ran:" >&2
  cat -n "$scratch/quickstart.sh" >&2
  fail "the quick start failed as written"
fi
cat "$scratch/run.log"

# What the page promises: a signed tree, served by nginx, that a launcher
# trusting only the new root key took for both servers.
grep -q 'All files were successfully updated!' "$scratch/run.log" || fail "the check did not update"
[ "$(grep -c 'All files were successfully updated!' "$scratch/run.log")" -eq 2 ] || fail "not both servers were checked"
www=$scratch/srv/arvenhold/www
[ -f "$www/release.manifest" ] && [ -f "$www/release.manifest.sig" ] && [ -f "$www/metadata/root/1.root" ] ||
  fail "the tree is not signed"
grep -q 'GET /release.manifest' "$scratch/nginx/access.log" || fail "the check did not fetch the manifest from nginx"
grep -q 'GET /by-hash/sha256/' "$scratch/nginx/access.log" || fail "the check fetched no stream by hash from nginx"
# The server block hands out nothing of the publisher's own: its state and
# the temporaries a crashed run leaves, in both forms.
echo leftover >"$www/Version.txt.arvenhold-tmp"
echo leftover >"$www/patchlist_1/.arvenhold-tmp-4242-0"
for path in .arvenhold-publish/signing Version.txt.arvenhold-tmp patchlist_1/.arvenhold-tmp-4242-0; do
  [ -e "$www/$path" ] || fail "$www/$path is missing, so its refusal shows nothing"
  status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/$path")
  [ "$status" = 404 ] || fail "nginx answered $status for /$path"
done
echo "passed"
