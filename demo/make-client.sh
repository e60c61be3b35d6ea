#!/usr/bin/env bash
# Makes the demo game client in the folder $1: a few folders and files of
# mixed sizes, the settings file system/Option.ini and the game program
# system/game.exe (the shell script demo/game.sh). The contents are made from
# a fixed seed, so two runs give byte-identical clients.
# Usage: demo/make-client.sh CLIENT_DIR [LARGE_FILE_MIB]
set -euo pipefail

client=$1
large_mib=${2:-4}
here=$(cd "$(dirname "$0")" && pwd)

# Deterministic bytes: the keystream of a fixed key over zeros.
seeded_bytes() {  # seed size_in_bytes
  head -c "$2" /dev/zero | openssl enc -aes-128-ctr -nosalt -K "$(printf '%s' "$1" | md5sum | cut -c1-32)" \
    -iv 00000000000000000000000000000000 2>/dev/null
}

mkdir -p "$client"/system "$client"/data/maps "$client"/data/textures "$client"/music
install -m 0755 "$here/game.sh" "$client/system/game.exe"
printf '[Video]\r\nWidth=1024\r\nHeight=768\r\n[Sound]\r\nVolume=80\r\n' > "$client/system/Option.ini"
printf 'Arvenhold demo client\r\nThis folder is kept current by the launcher.\r\n' > "$client/readme.txt"
seeded_bytes core 300000 > "$client/system/core.dll"
seeded_bytes engine 120000 > "$client/system/engine.dll"
for map in north south harbour; do
  seeded_bytes "map-$map" 64000 > "$client/data/maps/$map.map"
done
seeded_bytes textures $((large_mib * 1024 * 1024)) > "$client/data/textures/world.pak"
# Text compresses well, noise does not: the client holds both kinds.
(set +o pipefail; yes 'The bells of Arvenhold ring at dusk.' | head -c 500000) > "$client/music/ambience.txt"
: > "$client/data/empty.cfg"
