#!/usr/bin/env python3
"""A player's session with the real launcher, one step per run.

Each step starts its own world (a client published with arvenhold-publish,
nginx on loopback, an Xvfb display, a fresh settings store), drives the
launcher with real input events at the places of the window layout and
checks what the player would see and get: files, the settings store,
processes, window states and the screen. A failed step keeps its screenshot
and prints where; a step that this machine cannot check is reported as
skipped with the reason (exit code 77).

usage: player_session.py STEP --source-root DIR --work DIR --launcher EXE
       --publish EXE --version TEXT [--keyed-launcher EXE --release-key FILE]
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time
import traceback

from screen import CheckUnavailable, Display, Looks, similar, wait_for
from world import RUN_TEMPORARY_PREFIX, World, client_files, same_tree, wait_for_window

# Places in the main window (x, y, width, height).
FULL_CHECK = (435, 390, 90, 19)
QUICK_CHECK = (435, 420, 90, 19)
START = (547, 390, 135, 49)
SETTINGS = (605, 11, 20, 20)
CLOSE = (673, 12, 14, 14)
ENGLISH = (537, 11, 28, 18)
RUSSIAN = (571, 11, 28, 18)
STATUS = (24, 392, 393, 17)
FILE_BAR = (21, 391)
TOTAL_BAR = (21, 420)


def tab(n):
    return (120 * (n - 1), 0, 120, 40)


def tab_name(n):
    return (10 + 120 * (n - 1), 10, 100, 20)


# Places in the settings and error dialogs, which lie over the main window.
BROWSE = (457, 241, 26, 21)
APPLY = (299, 272, 90, 19)
ERROR_OK = (313, 254, 90, 19)

CHECKED = "Checking successfully completed!"
UPDATED = "All files were successfully updated!"
UP_TO_DATE = "Your patch is up to date."
CANCELED = "You canceled Updates."
ERROR_EN = "Error, please try late again"
ERROR_RU = "Ошибка, пожайлуйста попробуйте позже!"
NEW_LAUNCHER = "Wait for the software update!"


def centre(place):
    x, y, w, h = place
    return x + w // 2, y + h // 2


class Session:
    """One step's world, display and launcher window."""

    def __init__(self, options, name):
        self.options = options
        self.dir = os.path.join(options.work, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.display = None
        self.world = None
        self.display = Display(self.dir)
        self.world = World(self.dir, options.source_root, options.publish, options.launcher, options.version)
        self.looks = Looks(os.path.join(options.source_root, "skin", "pictures"), self.dir)
        self.window, self.origin = None, None
        self.shots = 0
        self.extra_pids = []

    def close(self):
        for pid in self.extra_pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if self.world:
            self.world.close()
        if self.display:
            self.display.close()

    # --- the launcher --------------------------------------------------
    def start(self, working_dir=None):
        self.world.start_launcher(self.display, working_dir)
        self.window, self.origin = wait_for_window(self.display)
        return self.window

    def wait_until_ready(self):
        """The start-up version check has ended: the buttons answer."""
        self.wait_status(CHECKED, 60)

    def click(self, place, origin=None):
        x, y = centre(place)
        ox, oy = origin or self.origin
        self.display.click(ox + x, oy + y)

    def shot(self):
        self.shots += 1
        return self.display.screenshot(os.path.join(self.dir, f"screen-{self.shots}.png"))

    # --- what the window shows ------------------------------------------
    def status(self, languages="eng+rus"):
        return self.looks.read_text(self.shot(), self.origin, *STATUS, languages=languages)

    def wait_status(self, expected, timeout=30):
        seen = []

        def shows():
            text = self.status()
            seen.append(text)
            return similar(text, expected)
        try:
            wait_for(f'the status line "{expected}"', shows, timeout, interval=0.5)
        except AssertionError as error:
            raise AssertionError(f"{error}; last read: {seen[-3:]}") from None

    def look(self, place, candidates, rows=None, shot=None):
        return self.looks.look(shot or self.shot(), self.origin, *place, candidates, rows)

    def action_buttons(self, shot=None):
        """(full-check row, quick-check row, start) as the skin pictures they show."""
        shot = shot or self.shot()
        row = ["full_check_resting.png", "full_check_hover.png", "full_check_disabled.png",
               "cancel_pressed.png", "cancel_hover.png"]
        quick = ["quick_check_resting.png", "quick_check_hover.png", "quick_check_disabled.png",
                 "cancel_pressed.png", "cancel_hover.png"]
        start = ["start_resting.png", "start_hover.png", "start_disabled.png"]
        return (self.look(FULL_CHECK, row, shot=shot), self.look(QUICK_CHECK, quick, shot=shot),
                self.look(START, start, shot=shot))

    def bars(self, shot=None):
        shot = shot or self.shot()
        return (self.looks.bar_width(shot, self.origin, *FILE_BAR, row=3),
                self.looks.bar_width(shot, self.origin, *TOTAL_BAR, row=9))


IDLE = ("full_check_resting.png", "quick_check_resting.png", "start_resting.png")
BUSY_FULL = ("cancel_pressed.png", "quick_check_disabled.png", "start_disabled.png")


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def expect_idle_with_full_bars(s):
    time.sleep(0.6)  # fades of the released button settle
    shot = s.shot()
    expect(s.action_buttons(shot) == IDLE, f"buttons are not in their idle look: {s.action_buttons(shot)}")
    file_bar, total_bar = s.bars(shot)
    expect(file_bar >= 390 and total_bar >= 390, f"bars are not full: file {file_bar}, total {total_bar}")


# --- the steps ---------------------------------------------------------------

def first_start(s):
    """Empty store: English marked, server 3 selected, tabs named, news page of server 3."""
    start_dir = os.path.join(s.dir, "start-directory")
    os.makedirs(start_dir)
    s.start(working_dir=start_dir)
    wait_for("the news page /upd/3?lang=eng", lambda: s.world.requested("/upd/3?lang=eng"), 60)
    s.wait_until_ready()
    store = s.world.store()
    expect(store == {"language": "1", "servernum": "3"}, f"the store after the first start holds {store}")
    shot = s.shot()
    flags = ["flag_english_hover.png", "flag_english_selected.png", None]
    expect(s.look(ENGLISH, flags, shot=shot) == "flag_english_selected.png", "the English flag is not marked")
    expect(s.look(RUSSIAN, ["flag_russian_hover.png", "flag_russian_selected.png", None], shot=shot) is None,
           "the Russian flag is marked")
    for n in (1, 2, 3):
        want = "tab_selected.png" if n == 3 else None
        seen = s.look(tab(n), ["tab_selected.png", None], rows=6, shot=shot)
        expect(seen == want, f"tab {n} shows {seen}, expected {want}")
    for n, name in enumerate(["Emberfall", "Northwatch", "Duskmoor"], start=1):
        text = s.looks.read_text(shot, s.origin, *tab_name(n), thresholds=(35, 45), languages="eng")
        expect(similar(text, name), f"tab {n} reads {text!r}, expected {name!r}")
    expect(s.look(tab_name(4), [None, "tab_selected.png"], shot=shot) is None, "tab 4 is shown for 3 servers")
    expect(min(s.bars(shot)) >= 390, f"bars are not full after the version check: {s.bars(shot)}")


def full_check(s):
    """Full check into an empty client directory, then a second check finds nothing."""
    client = s.world.client_dir("server-3")
    s.world.seed_store(ClientDirectory3=client)
    s.start()
    s.wait_until_ready()
    s.world.serve_slowly(True)  # the large file takes seconds: the busy look can be seen
    s.click(FULL_CHECK)
    time.sleep(1.0)
    busy = s.action_buttons()
    expect(busy == BUSY_FULL, f"buttons during a full check: {busy}")
    s.world.serve_slowly(False)
    s.wait_status(UPDATED, 90)
    expect_idle_with_full_bars(s)
    expect(same_tree(s.world.client, client), "the client directory differs from the published client")
    expect("lastupdate3" in s.world.store(), "no lastUpdate3 in the store after the run")
    s.click(FULL_CHECK)
    s.wait_status(UP_TO_DATE, 60)
    expect_idle_with_full_bars(s)


def quick_check(s):
    """Only the changed critical file comes back; a changed Option.ini and normal file stay."""
    client = s.world.client_dir("server-3", copy_of_client=True)
    s.world.seed_store(ClientDirectory3=client)
    changes = {"system/core.dll": b"patched", "data/maps/north.map": b"patched",
               "system/Option.ini": b"Volume=20\r\n"}
    for name, tail in changes.items():
        with open(os.path.join(client, name), "ab") as f:
            f.write(tail)
    s.start()
    s.wait_until_ready()
    s.click(QUICK_CHECK)
    s.wait_status(UPDATED, 60)
    expect_idle_with_full_bars(s)

    def same(name):
        with open(os.path.join(client, name), "rb") as a, open(os.path.join(s.world.client, name), "rb") as b:
            return a.read() == b.read()
    expect(same("system/core.dll"), "the changed critical file was not restored")
    expect(not same("data/maps/north.map"), "a quick check replaced a normal file")
    expect(not same("system/Option.ini"), "a quick check replaced the player's Option.ini")
    log = s.world.access_log()
    fetched = [line.split('"GET ')[1].split(" ")[0] for line in log.splitlines() if ".zip " in line]
    # The base address ends in "/" and the listed path begins with one.
    expect(fetched == ["/patchlist_3//system/core.dll.zip"], f"streams fetched: {fetched}")


def cancel(s):
    """Cancel in the middle of a large file: buttons back at once, cancel text, no partial file."""
    client = s.world.client_dir("server-3", copy_of_client=True)
    os.remove(os.path.join(client, "data", "textures", "world.pak"))
    s.world.seed_store(ClientDirectory3=client)
    s.world.serve_slowly(True)
    s.start()
    s.wait_until_ready()
    s.click(FULL_CHECK)
    textures = os.path.join(client, "data", "textures")

    def downloads():
        return [os.path.join(textures, n) for n in os.listdir(textures) if n.startswith(RUN_TEMPORARY_PREFIX)]

    wait_for("the large file's download", lambda: any(os.path.getsize(p) > 0 for p in downloads()), 30, 0.1)
    s.click(FULL_CHECK)  # the cancel button takes the full-check button's place
    clicked = time.monotonic()
    wait_for("the idle buttons after the cancel", lambda: s.action_buttons() == IDLE, 10, interval=0.1)
    took = time.monotonic() - clicked
    # The rest of the transfer would take over three seconds more.
    expect(took < 2.5, f"the buttons came back {took:.1f} s after the cancel")
    s.wait_status(CANCELED, 10)
    expect_idle_with_full_bars(s)
    expect(not downloads(), "the partial download is still there")
    expect(not os.path.exists(os.path.join(client, "data", "textures", "world.pak")), "a partial world.pak exists")
    reference = os.path.join(s.dir, "expected")
    shutil.copytree(s.world.client, reference)
    os.remove(os.path.join(reference, "data", "textures", "world.pak"))
    expect(same_tree(reference, client), "the client directory changed beyond the cancelled file")


def start_game(s):
    """The game runs in the client directory; the launcher minimises and keeps running."""
    client = s.world.client_dir("server-3", copy_of_client=True)
    s.world.seed_store(ClientDirectory3=client)
    window = s.start()
    s.wait_until_ready()
    s.click(START)
    log = os.path.join(client, "game-started.log")
    wait_for("the game's start", lambda: os.path.exists(log) and open(log).read().strip(), 20)
    pid, _, directory = open(log).read().strip().partition(" ")
    s.extra_pids.append(int(pid))
    expect(os.path.realpath(directory) == os.path.realpath(client), f"the game ran in {directory}, not {client}")
    expect(s.world.launcher_process.poll() is None, "the launcher ended when the game started")
    if not s.display.window_manager:
        raise CheckUnavailable("no window manager (openbox) on this machine, so minimising cannot be seen")
    wait_for("the launcher window to be minimised", lambda: s.display.window_state(window) == "Iconic", 10)


def language_and_server(s):
    """Status texts and the news page follow the language; directory and news follow the server."""
    client3 = s.world.client_dir("server-3")
    client2 = s.world.client_dir("server-2")
    s.world.seed_store(ClientDirectory2=client2, ClientDirectory3=client3)
    # One stream of server 3 unpacks to other bytes: its runs end with the error text.
    with open(os.path.join(s.world.published, "patchlist_3", "data", "maps", "south.map.zip"), "wb") as f:
        f.write(subprocess.run(["bzip2", "-c"], input=b"not the listed file", capture_output=True).stdout)
    s.start()
    s.wait_until_ready()

    s.click(RUSSIAN)
    wait_for("the Russian news page", lambda: s.world.requested("/upd/3?lang=ru"), 30)
    expect(s.world.store().get("language") == "0", f"store after the Russian flag: {s.world.store()}")
    expect(s.look(RUSSIAN, ["flag_russian_hover.png", "flag_russian_selected.png", None]) ==
           "flag_russian_selected.png", "the Russian flag is not marked")
    s.click(FULL_CHECK)
    s.wait_status(ERROR_RU, 60)

    s.click(ENGLISH)
    s.wait_status(CHECKED, 10)  # the worker's own text gives way to the last status code's
    wait_for("the English news page again", lambda: s.world.access_log().count("/upd/3?lang=eng") >= 2, 30)
    s.click(FULL_CHECK)
    s.wait_status(ERROR_EN, 60)

    s.click(tab(2))
    wait_for("the news page of server 2", lambda: s.world.requested("/upd/2?lang=eng"), 30)
    expect(s.world.store().get("servernum") == "2", f"store after tab 2: {s.world.store()}")
    s.click(FULL_CHECK)
    s.wait_status(UPDATED, 90)
    expect(same_tree(s.world.client, client2), "server 2's client directory was not filled")


def settings_dialog(s):
    """A directory chosen in the settings dialog stays the server's directory after a restart."""
    first = s.world.client_dir("first")
    chosen = s.world.client_dir("chosen")
    s.world.seed_store(ClientDirectory3=first)
    s.start()
    s.wait_until_ready()
    s.click(SETTINGS)
    wait_for("the settings dialog", lambda: s.display.windows("Form2"), 10)
    time.sleep(0.5)
    s.click(BROWSE)
    wait_for("the folder chooser", lambda: s.display.windows("Choose Directory"), 10)
    time.sleep(1.0)
    s.display.type_text(chosen)
    s.display.key("Return")
    try:
        wait_for("the folder chooser to close", lambda: not s.display.windows("Choose Directory"), 3)
    except AssertionError:
        s.display.key("Return")  # the first one closed the completion list
        wait_for("the folder chooser to close", lambda: not s.display.windows("Choose Directory"), 5)
    time.sleep(0.5)
    s.click(APPLY)
    wait_for("the settings dialog to close", lambda: not s.display.windows("Form2"), 10)
    stored = s.world.store().get("clientdirectory3")
    expect(stored == chosen, f"ClientDirectory3 is {stored!r}, expected {chosen!r}")

    s.click(CLOSE)
    process = s.world.launcher_process
    wait_for("the launcher to end on its close button", lambda: process.poll() is not None, 15)
    s.start()
    s.wait_until_ready()
    s.click(FULL_CHECK)
    s.wait_status(UPDATED, 90)
    expect(same_tree(s.world.client, chosen), "after the restart the full check did not fill the chosen directory")
    expect(not client_files(first), "the first directory received files")
    expect(s.world.store().get("clientdirectory3") == chosen, "the store lost the chosen directory")


def no_service(s):
    """No service reachable: the error dialog opens after the version check; OK ends the program."""
    from world import free_port
    s.world.place_launcher(s.options.launcher, download_port=free_port())
    s.start()
    dialog = wait_for("the error dialog", lambda: s.display.windows("Form3"), 40)
    x, y, _, _ = s.display.geometry(dialog[0])
    expect((x, y) == s.origin, f"the error dialog lies at {(x, y)}, the main window at {s.origin}")
    process = s.world.launcher_process
    expect(process.poll() is None, "the launcher ended before OK was pressed")
    time.sleep(0.5)
    s.click(ERROR_OK, origin=(x, y))
    wait_for("the launcher to end after OK", lambda: process.poll() is not None, 15)


def self_update(s):
    """A signed successor replaces and restarts the launcher; an unsigned one never runs."""
    o = s.options
    if not (o.keyed_launcher and o.release_key):
        raise CheckUnavailable("no launcher built with a test release key (configure with ARVENHOLD_E2E_SELF_UPDATE=ON)")
    installed = s.world.place_launcher(o.keyed_launcher)
    subprocess.run([o.publish, "release", s.world.published, o.launcher, "--key", o.release_key,
                    "--version", o.version], check=True, capture_output=True)
    s.start()
    old = s.world.launcher_process
    wait_for("the old launcher to end", lambda: old.poll() is not None, 60)

    def successor_window():
        for window in s.display.windows("Arvenhold"):
            pid = int(s.display.xdotool("getwindowpid", window))
            if pid != old.pid:
                return window, pid
        return None
    window, pid = wait_for("the successor's window", successor_window, 60)
    s.extra_pids.append(pid)
    s.window, s.origin = window, s.display.geometry(window)[:2]
    expect(os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(installed),
           f"the running launcher is {os.path.realpath(f'/proc/{pid}/exe')}")
    with open(installed, "rb") as a, open(o.launcher, "rb") as b:
        expect(a.read() == b.read(), "the installed launcher is not the published successor")
    s.wait_until_ready()  # the successor's version is the published one: no second update
    wait_for("the restart script to be removed",
             lambda: not os.path.exists(os.path.join(s.world.launcher_dir, "Installer.sh")), 10)
    os.kill(pid, signal.SIGTERM)
    wait_for("the successor to end", lambda: not os.path.exists(f"/proc/{pid}"), 15)

    # A successor whose signature does not hold.
    marker = os.path.join(s.dir, "unsigned-successor-ran")
    with open(os.path.join(s.world.published, "new_version.new"), "w") as f:
        f.write(f"#!/bin/sh\ntouch {marker}\n")
    installed = s.world.place_launcher(o.keyed_launcher)
    s.start()
    s.wait_status(NEW_LAUNCHER, 60)
    time.sleep(3)
    launcher = s.world.launcher_process
    expect(launcher.poll() is None, "the launcher ended with an unsigned successor")
    with open(installed, "rb") as a, open(o.keyed_launcher, "rb") as b:
        expect(a.read() == b.read(), "the launcher was replaced by an unsigned successor")
    expect(not os.path.exists(marker), "the unsigned successor ran")
    for leftover in ("new_version.new", "Installer.sh"):
        expect(not os.path.exists(os.path.join(s.world.launcher_dir, leftover)), f"{leftover} was left beside the launcher")


STEPS = {f.__name__: f for f in (first_start, full_check, quick_check, cancel, start_game, language_and_server,
                                  settings_dialog, no_service, self_update)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=sorted(STEPS))
    for option in ("--source-root", "--work", "--launcher", "--publish", "--version"):
        parser.add_argument(option, required=True)
    parser.add_argument("--keyed-launcher")
    parser.add_argument("--release-key")
    options = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "import", "compare", "nginx", "openssl", "certutil", "xprop"):
        if not shutil.which(tool) and not (tool == "nginx" and os.path.exists("/usr/sbin/nginx")):
            print(f"SKIP {options.step}: {tool} is not installed")
            return 77
    session = None
    passed = False
    try:
        session = Session(options, options.step)
        STEPS[options.step](session)
        print(f"PASS {options.step}: {STEPS[options.step].__doc__}")
        passed = True
        return 0
    except CheckUnavailable as reason:
        print(f"SKIP {options.step}: {reason}")
        return 77
    except Exception:  # noqa: BLE001 - every failure is reported with its picture
        traceback.print_exc()
        if session and session.display:
            path = session.display.screenshot(os.path.join(session.dir, "failure.png"))
            print(f"FAIL {options.step}: screenshot kept at {path}")
        return 1
    finally:
        if session:
            session.close()
            if passed:  # a failed or skipped step keeps its files and pictures
                shutil.rmtree(session.dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
