#!/usr/bin/env python3
"""Arvenhold.exe under Wine on an Xvfb display, against nginx on loopback.

The world of the Linux session test (tests/e2e/world.py: a client made by
the demo's script and published for three servers with arvenhold-publish,
nginx from the one configuration generator), with the app folder in place of
the Linux launcher, a Wine prefix of its own, the settings store in that
prefix's registry and a game program built here with MinGW. One launcher
session runs these steps in order; the first that fails keeps its
screenshot and ends the run:

  window        the main window opens at 700 x 450, named "Arvenhold"
  tabs          the tabs are named from the server list
  news          the news page of server 3 in English is fetched with its
                JPEG picture (the text news view, through the engine's HTTP
                client) and the picture is on the screen
  full_check    a full check brings an empty client folder to a
                byte-identical tree
  settings      the settings dialog opens and changes the client folder
  store         the settings are under HKEY_CURRENT_USER\\Software\\Morrowick
                in the registry
  start_game    START runs system\\game.exe in the client folder and the
                window minimises

usage: window_session.py --app DIR --publish EXE --source-root DIR
       --geometry DIR --work DIR --version TEXT --build DIR

Exit status 0 when every step passed, 1 otherwise.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
import traceback

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
from wine_prefix import STORE_KEY, Wine, windows_path  # noqa: E402


def build_game(work):
    """A Windows program that writes its process id and working directory
    into game-started.log there."""
    game = os.path.join(work, "game.exe")
    subprocess.run(["x86_64-w64-mingw32-gcc-posix", "-O2", "-static", "-o", game, os.path.join(here, "game.c")],
                   check=True)
    return game


# A picture on the news page of server 3 in English, a colour the skin does
# not use, so that the screen shows whether the view drew it.
NEWS_PICTURE = "banner.jpg"
NEWS_PICTURE_SIZE = (160, 40)
NEWS_PICTURE_COLOUR = "#00ff00"


def add_news_picture(world):
    news = os.path.join(world.dir, "news", "upd")
    subprocess.run(["convert", "-size", "%dx%d" % NEWS_PICTURE_SIZE, "xc:" + NEWS_PICTURE_COLOUR,
                    os.path.join(news, NEWS_PICTURE)], check=True)
    page = os.path.join(news, "3-eng.html")
    with open(page, encoding="utf-8") as f:
        text = f.read()
    with open(page, "w", encoding="utf-8") as f:
        f.write(text.replace("</h1>", f'</h1><img src="{NEWS_PICTURE}">', 1))


def picture_pixels(shot):
    """How many pixels of the screenshot have the news picture's colour."""
    done = subprocess.run(["convert", shot, "-fuzz", "12%", "-fill", "black", "+opaque", NEWS_PICTURE_COLOUR,
                           "-fill", "white", "-opaque", NEWS_PICTURE_COLOUR, "-format", "%[fx:mean*w*h]", "info:"],
                          check=True, capture_output=True, text=True)
    return float(done.stdout.strip())


def make_world_class(World, wine, app, game):
    class WineWorld(World):
        """The Linux session's world with the Windows launcher and its registry store."""

        def _make_client(self):
            super()._make_client()
            shutil.copy(game, os.path.join(self.client, "system", "game.exe"))

        def place_launcher(self, executable, download_port=None):
            shutil.rmtree(self.launcher_dir, ignore_errors=True)
            shutil.copytree(app, self.launcher_dir)
            port = download_port or self.download_port
            with open(os.path.join(self.launcher_dir, "Arvenhold.ini"), "w", newline="\r\n") as f:
                f.write(f"[Service]\nDownloadHost=127.0.0.1:{port}\nCustomListHost=127.0.0.1:{port}\n"
                        f"WebHost=127.0.0.1:{self.news_port}\n")
            return os.path.join(self.launcher_dir, "Arvenhold.exe")

        def seed_store(self, **values):
            wine.run("reg", "delete", STORE_KEY, "/f")
            for name, value in values.items():
                done = wine.run("reg", "add", STORE_KEY + "\\Settings", "/v", name, "/t", "REG_SZ", "/d", value, "/f")
                if done.returncode != 0:
                    raise RuntimeError(f"reg add {name}: {done.stdout!r}")

        def store(self):
            return wine.reg_values(STORE_KEY + "\\Settings")

        def start_launcher(self, display, working_dir=None):
            log = open(os.path.join(self.dir, "launcher.log"), "ab")
            env = dict(wine.env, DISPLAY=display.name)
            self.launcher_process = subprocess.Popen(
                ["wine", os.path.join(self.launcher_dir, "Arvenhold.exe")], cwd=working_dir or self.dir,
                env=env, stdout=log, stderr=log, start_new_session=True)
            return self.launcher_process

    return WineWorld


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("--app", "--publish", "--source-root", "--geometry", "--work", "--version", "--build"):
        parser.add_argument(option, required=True)
    options = parser.parse_args()
    sys.path.insert(0, os.path.abspath(options.geometry))
    for tool in ("Xvfb", "xdotool", "import", "compare", "tesseract", "openssl", "certutil", "wine"):
        if not shutil.which(tool):
            print(f"FAILED: {tool} is not installed (scripts/setup installs it)")
            return 1

    from screen import Display, Looks, similar, wait_for  # noqa: E402
    from world import World, same_tree, wait_for_window  # noqa: E402
    import player_session as ps  # noqa: E402

    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    wine = Wine(os.path.join(os.path.abspath(options.build), "wine-window-prefix"))
    game = build_game(work)
    WineWorld = make_world_class(World, wine, os.path.abspath(options.app), game)

    display = world = None
    current = "setting up"
    passed = []
    try:
        display = Display(work)
        world = WineWorld(os.path.join(work, "world"), options.source_root, options.publish, options.app,
                          options.version)
        # The session's steps use the Linux test's helpers on a Session-like object.
        s = ps.Session.__new__(ps.Session)
        s.options, s.dir, s.display, s.world = options, work, display, world
        s.looks = Looks(os.path.join(options.source_root, "skin", "pictures"), work)
        s.window, s.origin, s.shots, s.extra_pids = None, None, 0, []

        add_news_picture(world)
        client = world.client_dir("server-3")
        chosen = world.client_dir("chosen")
        world.seed_store(ClientDirectory3=windows_path(client))

        current = "window"
        world.start_launcher(display)
        s.window, s.origin = wait_for_window(display, timeout=90)
        passed.append(current)

        current = "tabs"
        s.wait_until_ready()
        ps.expect_tab_names(s, ["Emberfall", "Northwatch", "Duskmoor"])
        passed.append(current)

        current = "news"
        wait_for("the news page /upd/3?lang=eng", lambda: world.requested("/upd/3?lang=eng"), 60)
        wait_for("the news page's JPEG picture", lambda: world.requested("/upd/" + NEWS_PICTURE), 30)
        time.sleep(1.0)
        kept = display.screenshot(os.path.join(work, "window.png"))
        print(f"the window with its news page: {kept}")
        shown = picture_pixels(kept)
        ps.expect(shown >= 0.9 * NEWS_PICTURE_SIZE[0] * NEWS_PICTURE_SIZE[1],
                  f"the news picture shows {shown} of its pixels (the JPEG plugin is missing?)")
        passed.append(current)

        current = "full_check"
        s.click(ps.FULL_CHECK)
        s.wait_status(ps.UPDATED, 120)
        ps.expect(same_tree(world.client, client), "the client folder differs from the published client")
        passed.append(current)

        current = "settings"
        s.click(ps.SETTINGS)
        wait_for("the settings dialog", lambda: display.windows("Settings"), 15)
        time.sleep(0.5)
        s.click(ps.BROWSE)
        # The system's folder chooser; Wine's shows its own title, not the one the launcher sets.
        def chooser():
            return display.windows("Choose Directory") + display.windows("Select Folder")
        found = wait_for("the folder chooser", chooser, 15)
        time.sleep(1.5)
        display.xdotool("windowfocus", "--sync", found[0])
        display.type_text(windows_path(chosen))
        display.key("Return")
        wait_for("the folder chooser to close", lambda: not chooser(), 10)
        time.sleep(0.5)
        s.click(ps.APPLY)
        wait_for("the settings dialog to close", lambda: not display.windows("Settings"), 10)
        stored = world.store().get("clientdirectory3")
        ps.expect(stored and stored.rstrip("\\").lower() == windows_path(chosen).lower(),
                  f"ClientDirectory3 is {stored!r}, expected {windows_path(chosen)!r}")
        passed.append(current)

        current = "store"
        store = world.store()
        for key in ("language", "servernum", "clientdirectory3", "lastupdate3"):
            ps.expect(key in store, f"{key} is not under {STORE_KEY}\\Settings: {store}")
        ps.expect(store["servernum"] == "3" and store["language"] == "1", f"the store holds {store}")
        passed.append(current)

        current = "start_game"
        # The store is read when the launcher starts: the full client folder again.
        world.stop_launcher()
        world.seed_store(**{k: v for k, v in store.items() if k != "clientdirectory3"},
                         ClientDirectory3=windows_path(client))
        world.start_launcher(display)
        s.window, s.origin = wait_for_window(display, timeout=90)
        s.wait_until_ready()
        s.click(ps.START)
        log = os.path.join(client, "game-started.log")
        wait_for("the game's start", lambda: os.path.exists(log) and open(log).read().strip(), 30)
        _, _, directory = open(log).read().strip().partition(" ")
        ps.expect(directory.rstrip("\\").lower() == windows_path(client).lower(),
                  f"the game ran in {directory}, not {windows_path(client)}")
        ps.expect(world.launcher_process.poll() is None, "the launcher ended when the game started")
        # Minimised (SendMessageW with SC_MINIMIZE): without a window manager Wine unmaps it.
        wait_for("the launcher window to be minimised", lambda: s.window not in display.windows("Arvenhold"), 10)
        passed.append(current)
    except Exception:  # noqa: BLE001 - every failure is reported with its picture
        traceback.print_exc()
        if display:
            path = display.screenshot(os.path.join(work, f"failure-{current}.png"))
            print(f"FAILED {current}: screenshot kept at {path}")
            if world:
                print(f"launcher output: {os.path.join(world.dir, 'launcher.log')}")
    finally:
        if world:
            world.close()
        wine.stop()
        if display:
            display.close()
    for step in passed:
        print(f"PASS {step}")
    return 0 if len(passed) == 7 else 1


if __name__ == "__main__":
    sys.exit(main())
