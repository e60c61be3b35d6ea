#!/usr/bin/env bash
# Runs inside Xvfb: starts the launcher, waits for its window and the news
# page, presses the full-check button, waits until the client folder matches
# the published client (besides the lock file a run keeps in the folder), and
# saves a picture of the window.
# Usage: headless-session.sh LAUNCHER SOURCE_CLIENT CLIENT_DIR NEWS_LOG SCREENSHOT
set -euo pipefail
launcher=$1 source=$2 client=$3 news_log=$4 screenshot=$5

"$launcher" > "$(dirname "$launcher")/launcher.log" 2>&1 &
launcher_pid=$!
trap 'kill "$launcher_pid" 2>/dev/null || true' EXIT

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Arvenhold$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
for _ in $(seq 300); do grep -q 'GET /upd/3?lang=eng' "$news_log" 2>/dev/null && break; sleep 0.1; done

# The full-check button (435,390, 90 x 19) answers once the start-up version
# check has ended; press again while nothing has arrived yet.
full_check() { xdotool mousemove --sync $((X + 480)) $((Y + 399)) click 1 mousemove $((X + 300)) $((Y + 200)); }
for _ in $(seq 10); do
  sleep 2
  full_check
  sleep 3
  [ -n "$(ls -A "$client")" ] && break
done

matches() { diff -r -q -x .arvenhold-lock "$source" "$client"; }
for _ in $(seq 240); do
  matches >/dev/null 2>&1 && break
  sleep 0.5
done
if ! matches; then
  echo "The client folder $client does not match $source" >&2
  exit 1
fi
echo "The client folder matches the published client."
sleep 2
import -window root -crop "700x450+$X+$Y" +repage "$screenshot"
