#!/usr/bin/env python3
"""Arvenhold-Setup.exe installed and removed silently under Wine.

In a Wine prefix of its own: the installer asks for no administrator rights
(its manifest says asInvoker); `Arvenhold-Setup.exe /S` puts exactly the app
folder's files into %LOCALAPPDATA%\\Programs\\Arvenhold, a Start menu entry
that starts the launcher outside its own folder, the uninstaller and the
user's entry in the list of installed programs. `Uninstall.exe /S` removes
all of that again, and only that: a file the player put into the folder
stays.

usage: installer.py --setup Arvenhold-Setup.exe --app APP_FOLDER --build DIR

Exit status 0 when every check passed, 1 otherwise.
"""
import argparse
import filecmp
import os
import shutil
import sys
import time

from wine_prefix import Wine

UNINSTALL_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Arvenhold"


def files_below(root):
    found = set()
    for folder, _, names in os.walk(root):
        found.update(os.path.relpath(os.path.join(folder, n), root) for n in names)
    return found


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--setup", required=True)
    parser.add_argument("--app", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    problems = []

    with open(args.setup, "rb") as f:
        setup = f.read()
    if b'level="asInvoker"' not in setup:
        problems.append("the installer's manifest does not run it as the invoking user (asInvoker)")

    prefix = os.path.join(os.path.abspath(args.build), "wine-installer-prefix")
    shutil.rmtree(prefix, ignore_errors=True)
    wine = Wine(prefix)
    try:
        users = os.path.join(prefix, "drive_c", "users")
        user = next(n for n in os.listdir(users) if n.lower() != "public")
        home = os.path.join(users, user)
        installed = os.path.join(home, "AppData", "Local", "Programs", "Arvenhold")
        menu = os.path.join(home, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "Arvenhold")

        done = wine.run(os.path.abspath(args.setup), "/S", timeout=300)
        if done.returncode != 0:
            problems.append(f"the silent install ended with {done.returncode}: {done.stdout[-400:]!r}")
        wanted = files_below(args.app)
        found = files_below(installed) if os.path.isdir(installed) else set()
        if found != wanted | {"Uninstall.exe"}:
            problems.append(f"installed files differ: missing {sorted(wanted - found)[:5]}, "
                            f"more {sorted(found - wanted - {'Uninstall.exe'})[:5]}")
        differing = [n for n in wanted & found
                     if not filecmp.cmp(os.path.join(args.app, n), os.path.join(installed, n), shallow=False)]
        if differing:
            problems.append(f"installed files differ in content: {differing[:5]}")
        for link in ("Arvenhold.lnk", "Uninstall Arvenhold.lnk"):
            if not os.path.isfile(os.path.join(menu, link)):
                problems.append(f"no Start menu entry {link}")
        entry = wine.reg_values(UNINSTALL_KEY)
        if "uninstallstring" not in entry or "Uninstall.exe" not in entry.get("uninstallstring", ""):
            problems.append(f"no uninstall entry under {UNINSTALL_KEY}: {entry}")

        # A file of the player's in the folder (a client, a note) is not the installer's to remove.
        players = os.path.join(installed, "my-notes.txt")
        if os.path.isdir(installed):
            with open(players, "w") as f:
                f.write("mine\n")
        done = wine.run(os.path.join(installed, "Uninstall.exe").replace(prefix + "/drive_c", "C:").replace("/", "\\"),
                        "/S", timeout=300)
        # The uninstaller runs on from a copy of itself and ends after the caller.
        if not wait_until(lambda: not os.path.exists(os.path.join(installed, "Uninstall.exe")), 60):
            problems.append("the silent uninstall left Uninstall.exe")
        left = files_below(installed) if os.path.isdir(installed) else set()
        if left != {"my-notes.txt"}:
            problems.append(f"after the uninstall the folder holds {sorted(left)[:8]}, not just the player's file")
        if os.path.exists(menu):
            problems.append("the Start menu folder is still there")
        if wine.reg_values(UNINSTALL_KEY):
            problems.append("the uninstall entry is still in the registry")
    finally:
        wine.stop()
    for problem in problems:
        print("FAILED: " + problem)
    print("installer: passed" if not problems else f"installer: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
