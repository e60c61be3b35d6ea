#!/usr/bin/env bash
# Makes the Debian packages of a built tree with cpack (arvenhold, the
# launcher window, when it is built; arvenhold-tools, the headless programs),
# runs lintian on them, unpacks them with dpkg -x into a scratch root and
# checks them as an installation: the dependencies that dpkg-shlibdeps found
# (none of Qt for the tools), every file where the desktop and man look for
# it, the desktop data valid as one tree, the hardening of a packaged build,
# and the installed arvenhold-publish and arvenhold-patch bringing an empty
# client folder up to date over loopback.
#
# Usage: debian-package-test.sh BUILD_DIR
# Environment (set by CTest): ARVENHOLD_APP_ID, ARVENHOLD_VERSION,
# ARVENHOLD_WITH_LAUNCHER=1 when the launcher window is built,
# ARVENHOLD_HARDENING=ON for a packaged build (hardening flags), and
# LINTIAN (the program; empty when it is not installed, and lintian is skipped).
set -euo pipefail

build=$(cd "$1" && pwd)
app_id=${ARVENHOLD_APP_ID:?}
version=${ARVENHOLD_VERSION:?}
with_launcher=${ARVENHOLD_WITH_LAUNCHER:-0}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/arvenhold-package-XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- The packages.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack made no package (is every target built?)"
fi
shopt -s nullglob
package_names=(arvenhold-tools)
[ "$with_launcher" = 1 ] && package_names+=(arvenhold)
debs=("$scratch"/out/*.deb)
[ "${#debs[@]}" -eq "${#package_names[@]}" ] || fail "expected ${package_names[*]}, found: $(cd "$scratch/out" && echo *.deb)"
root=$scratch/root
for name in "${package_names[@]}"; do
  found=("$scratch"/out/"${name}"_*.deb)
  [ "${#found[@]}" -eq 1 ] || fail "no ${name}_*.deb"
  deb=${found[0]}
  echo "package: $(basename "$deb"), $(dpkg-deb -f "$deb" Installed-Size) KiB installed"
  [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$(basename "$deb") is not named $name"
  case "$(dpkg-deb -f "$deb" Version)" in "$version"-*) ;; *) fail "package version $(dpkg-deb -f "$deb" Version), wanted $version-<revision>";; esac
  [ "$(dpkg-deb -f "$deb" Section)" != games ] || fail "$name is in section games but holds no game"
  echo "$name Depends: $(dpkg-deb -f "$deb" Depends)"
  dpkg -x "$deb" "$root"
  gzip -t "$root/usr/share/doc/$name/changelog.Debian.gz" || fail "$name has no compressed Debian changelog"
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$root/usr/share/doc/$name/copyright" ||
    fail "$name has no machine-readable copyright file"
done
tools_deb=$(echo "$scratch"/out/arvenhold-tools_*.deb)
# A publishing host installs the tools without a window toolkit.
if dpkg-deb -f "$tools_deb" Depends | grep -qi 'qt'; then fail "arvenhold-tools depends on Qt: $(dpkg-deb -f "$tools_deb" Depends)"; fi
depended_by() {  # package name: its Depends, one package name a line
  dpkg-deb -f "$(echo "$scratch"/out/"$1"_*.deb)" Depends | sed 's/ *([^)]*)//g; s/, */\n/g'
}

# Debian policy: lintian finds no error (its warnings and notes are printed).
if [ -n "${LINTIAN:-}" ]; then
  "$LINTIAN" --fail-on error --display-info --tag-display-limit 0 "$scratch"/out/*.deb >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian reports errors"; }
  echo "lintian: $(grep -c '^E:' "$scratch/lintian.log" || true) errors, $(grep -c '^W:' "$scratch/lintian.log" || true) warnings"
  cat "$scratch/lintian.log"
  if [ "${ARVENHOLD_HARDENING:-OFF}" = ON ] && grep -q 'hardening-no-' "$scratch/lintian.log"; then
    fail "the packaged build lacks hardening flags"
  fi
else
  echo "lintian is not installed: Debian policy not checked"
fi

# Every shared library a program names (NEEDED) comes from a package in Depends.
owner_of() {  # library path: the package that installed it (either side of the /usr merge)
  dpkg -S "$1" 2>/dev/null || case $1 in /usr/*) dpkg -S "${1#/usr}" ;; *) dpkg -S "/usr$1" ;; esac 2>/dev/null
}
is_elf() { file -b "$1" | grep -q '^ELF'; }
for program in "$root"/usr/bin/*; do
  is_elf "$program" || continue
  case $(basename "$program") in Arvenhold) depended=$(depended_by arvenhold) ;; *) depended=$(depended_by arvenhold-tools) ;; esac
  needed=$(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')
  [ -n "$needed" ] || fail "$(basename "$program") names no shared library"
  while read -r name _ path _; do
    grep -qxF "$name" <<<"$needed" || continue
    package=$(owner_of "$path" | head -n 1 | cut -d: -f1)
    [ -n "$package" ] || fail "no package holds $path"
    grep -qxF "$package" <<<"$depended" || fail "Depends lacks $package, which holds $name of $(basename "$program")"
  done < <(ldd "$program" | grep ' => /')
done
files=(usr/bin/arvenhold-patch usr/bin/arvenhold-publish usr/bin/arvenhold-upload
       usr/share/man/man1/arvenhold-patch.1.gz usr/share/man/man1/arvenhold-publish.1.gz
       usr/share/man/man1/arvenhold-upload.1.gz
       usr/share/doc/arvenhold-tools/nginx-arvenhold.conf)
if [ "$with_launcher" = 1 ]; then
  files+=(usr/bin/Arvenhold usr/share/man/man1/Arvenhold.1.gz
          "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"
          "usr/share/icons/hicolor/48x48/apps/$app_id.png")
fi
for file in "${files[@]}"; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
for program in "$root"/usr/bin/*; do
  [ -x "$program" ] || fail "/usr/bin/$(basename "$program") is not executable"
done
for program in "$root"/usr/bin/*; do
  is_elf "$program" || continue
  file -b "$program" | grep -q ', stripped' || fail "/usr/bin/$(basename "$program") is not stripped"
  if [ "${ARVENHOLD_HARDENING:-OFF}" = ON ]; then
    readelf -d "$program" | grep -q 'FLAGS.*BIND_NOW' || fail "$(basename "$program") is not linked with -z now"
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$(basename "$program") is not linked with -z relro"
  fi
done
for page in "$root"/usr/share/man/man1/*; do
  case $page in *.gz) ;; *) fail "$(basename "$page") is not compressed";; esac
  zcat "$page" | head -n 1 | grep -q 'generated by help2man' || fail "$(basename "$page") was not made from the program's help"
  zcat "$page" | grep -q '^\.SH DESCRIPTION' || fail "$(basename "$page") has no DESCRIPTION"
done

if [ "$with_launcher" = 1 ]; then
  for icon in "$root"/usr/share/icons/hicolor/*/apps/"$app_id".png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    file -b "$icon" | grep -q "PNG image data, ${size/x/ x }," || fail "icon $size is $(file -b "$icon")"
  done
  appstreamcli validate-tree --no-net "$root" >"$scratch/validate.log" 2>&1 || { cat "$scratch/validate.log" >&2; fail "appstreamcli validate-tree"; }
  # No display: the launcher answers and exits before it would open one.
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/Arvenhold" --version) || fail "Arvenhold --version failed"
  [ "$answer" = "Arvenhold $version" ] || fail "Arvenhold --version printed '$answer'"
fi

# --- The installed tools: publish a client, serve it on loopback, patch an empty folder.
bin=$root/usr/bin
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
mkdir -p "$HOME" "$scratch/client/system" "$scratch/client/data" "$scratch/player"
head -c 70000 /dev/urandom >"$scratch/client/system/game.exe"
head -c 300000 /dev/urandom >"$scratch/client/data/world.pak"
printf 'installed from the package\r\n' >"$scratch/client/readme.txt"
"$bin/arvenhold-publish" build --server 1 "$scratch/client" "$scratch/www" >/dev/null
"$bin/arvenhold-publish" custom-lists "$scratch/www" >/dev/null
"$bin/arvenhold-publish" serve "$scratch/www" --port 0 >"$scratch/serve.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$scratch/serve.log")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$scratch/serve.log" >&2; fail "arvenhold-publish serve ended"; }
  sleep 0.1
done
[ -n "$port" ] || fail "arvenhold-publish serve named no port"

"$bin/arvenhold-patch" check --full --server 1 --dir "$scratch/player" --download-host "127.0.0.1:$port" \
  --custom-list-host "127.0.0.1:$port" --language 1 >"$scratch/patch.log" 2>&1 ||
  { cat "$scratch/patch.log" >&2; fail "the installed arvenhold-patch failed"; }
# Every update run leaves its client folder's lock file; nothing else may differ.
diff -r -x .arvenhold-lock "$scratch/client" "$scratch/player" || fail "the patched folder differs from the published client"
echo "installed arvenhold-patch brought an empty folder up to date from 127.0.0.1:$port"
