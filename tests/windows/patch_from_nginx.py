#!/usr/bin/env python3
"""arvenhold-patch.exe under Wine against nginx on loopback.

A client is published with the Linux arvenhold-publish and served by nginx;
`arvenhold-patch.exe check --full` brings an empty folder (a Cyrillic name,
given on the command line) to it, then replaces files that were changed or
removed meanwhile. After each run the folder must be byte-identical to the
published tree (apart from the run's lock file), the settings must sit below
%APPDATA% and not in the client folder, and `arvenhold-patch.exe digest`
must print the MD5 that md5sum prints.

  patch_from_nginx.py --patch arvenhold-patch.exe --publish arvenhold-publish \
      --runner "cmake/wine-run build-windows" --wine-prefix "$PWD/build-windows/wineprefix"

Exit status 0 when both runs and the digests pass, 1 otherwise (also when
nginx is missing: scripts/setup installs it).
"""
import argparse
import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "crash"))
from crash_consistency import LOCK_FILE, Service, read_tree, write  # noqa: E402
from wine_prefix import windows_path  # noqa: E402


def published_files():
    """Bytes that a text-mode C runtime would change (CR LF, a lone LF, 0x1A),
    an empty file and a stream large enough to be decoded on every core
    (published names are ASCII; the client folder's name is not)."""
    awkward = b"one\r\ntwo\nthree\x1afour\r\r\n\x1a"
    big = bytes((i * 7919 >> 3) % 251 for i in range(3 << 20))
    return {
        "data/text.ini": awkward * 50,
        "data/empty.bin": b"",
        "data/greeting.txt": "\u041f\u0440\u0438\u0432\u0435\u0442\r\n".encode() * 9,
        "system/game.exe": big,
        "system/all-bytes.dat": bytes(range(256)) * 40,
    }


def run_patch(args, service, client):
    command = shlex.split(args.runner) + [args.patch, "check", "--full", "--server", "1", "--dir",
                                          windows_path(client), "--download-host", service.host(),
                                          "--custom-list-host", service.host()]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    return done.returncode, done.stdout.decode(errors="replace")


def differences(client, expected):
    found = read_tree(client)
    found.pop(LOCK_FILE, None)
    problems = []
    for path in sorted(set(found) | set(expected)):
        if path not in found:
            problems.append(f"missing {path}")
        elif path not in expected:
            problems.append(f"not published: {path}")
        elif found[path] != expected[path]:
            problems.append(f"differs: {path}")
    return problems


def digest_differences(args, client):
    """`arvenhold-patch.exe digest` must print what hashlib computes (what
    md5sum prints) for files full of CR, LF and 0x1A."""
    names = ["data/text.ini", "system/all-bytes.dat"]
    command = shlex.split(args.runner) + [args.patch, "digest"] + [windows_path(os.path.join(client, n)) for n in names]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    printed = [line.split()[0].lower() for line in done.stdout.decode(errors="replace").splitlines() if line.strip()]
    expected = []
    for name in names:
        with open(os.path.join(client, name), "rb") as f:
            expected.append(hashlib.md5(f.read()).hexdigest())
    return [] if printed == expected else [f"digest printed {printed}, md5 is {expected}"]


def appdata_settings(prefix):
    """Every user's %LOCALAPPDATA%\\Arvenhold\\patch.ini (the patcher's state) in the Wine prefix."""
    users = os.path.join(prefix, "drive_c", "users")
    names = os.listdir(users) if os.path.isdir(users) else []
    return [os.path.join(users, user, "AppData", "Local", "Arvenhold", "patch.ini") for user in names]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--patch", required=True, help="arvenhold-patch.exe")
    parser.add_argument("--publish", required=True, help="the Linux arvenhold-publish program")
    parser.add_argument("--runner", required=True, help="the command that starts a Windows program")
    parser.add_argument("--wine-prefix", required=True, help="the Wine prefix the runner uses")
    args = parser.parse_args()
    if not (shutil.which("nginx") or os.path.exists("/usr/sbin/nginx")):
        print("FAILED: nginx is not installed (scripts/setup installs it)")
        return 1
    for settings in appdata_settings(args.wine_prefix):
        if os.path.exists(settings):
            os.remove(settings)
    files = published_files()
    with tempfile.TemporaryDirectory(prefix="arvenhold-windows-") as work:
        service = Service(work, args.publish, files)
        try:
            expected = read_tree(service.source)
            client = os.path.join(work, "\u043a\u043b\u0438\u0435\u043d\u0442")
            problems = []
            for step in ("empty folder", "changed and removed files"):
                if step != "empty folder":
                    # An existing file of other content is replaced, a missing one fetched again.
                    write(os.path.join(client, "data", "text.ini"), b"stale")
                    if os.path.exists(os.path.join(client, "system", "game.exe")):
                        os.remove(os.path.join(client, "system", "game.exe"))
                status, output = run_patch(args, service, client)
                print(f"{step}: exit status {status}\n{output}")
                problems += [f"{step}: exit status {status}"] if status != 0 else []
                problems += [f"{step}: {p}" for p in differences(client, expected)]
            problems += digest_differences(args, client)
            if os.path.exists(os.path.join(client, ".config")):
                problems.append("settings written into the client folder")
            if not any(os.path.isfile(settings) for settings in appdata_settings(args.wine_prefix)):
                problems.append("no patch.ini below %LOCALAPPDATA%\\Arvenhold")
        finally:
            service.stop()
    for problem in problems:
        print("FAILED: " + problem)
    print("passed" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
