"""The X display of a session and what a person sees on it.

An Xvfb server of its own (and a window manager when one is installed),
real input events through xdotool, screenshots through ImageMagick, the
status line read back with tesseract, and button looks, selected flags and
tabs told apart by comparing the screen with the skin's own pictures.
"""
import difflib
import os
import shutil
import subprocess
import time

from skin_geometry import PROGRESS_BAR_WIDTH


class CheckUnavailable(Exception):
    """A check that this machine cannot make (a tool or a piece is missing)."""


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options)


def wait_for(what, condition, timeout, interval=0.2):
    """Polls condition() until it gives a true value; raises AssertionError on time-out."""
    began = time.monotonic()
    deadline = began + timeout
    while True:
        value = condition()
        if value:
            print(f"  {what}: after {time.monotonic() - began:.1f} s", flush=True)
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def similar(readings, expected):
    """One of the OCR readings is close to the expected text (letter case and blanks ignored)."""
    def norm(s):
        return "".join(s.lower().split())
    return any(difflib.SequenceMatcher(None, norm(text), norm(expected)).ratio() >= 0.85 for text in readings)


class Display:
    """An Xvfb server on a free display number, with openbox when installed."""

    def __init__(self, work_dir):
        self.work_dir = work_dir
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.window_manager = None
        if shutil.which("openbox"):
            self.window_manager = subprocess.Popen(
                ["openbox", "--sm-disable"], env=self.env,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)

    def start_compositor(self):
        """Starts a compositing manager (xcompmgr) on the display; False when none is installed."""
        if not shutil.which("xcompmgr"):
            return False
        self.compositor = subprocess.Popen(["xcompmgr"], env=self.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        return self.compositor.poll() is None

    def close(self):
        for process in (getattr(self, "compositor", None), self.window_manager, self.xvfb):
            if process:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()

    def xdotool(self, *arguments):
        return run("xdotool", *arguments, env=self.env).stdout

    def windows(self, name):
        """Visible windows whose title is exactly `name`."""
        try:
            out = self.xdotool("search", "--onlyvisible", "--name", f"^{name}$")
        except subprocess.CalledProcessError:
            return []
        return [w for w in out.split()]

    def geometry(self, window):
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    # Two presses at one place within this time make a double click, whose
    # second press is no click of its own.
    DOUBLE_CLICK_SECONDS = 0.8

    def click(self, x, y):
        """A left click at screen position x, y; the pointer then leaves for a corner."""
        last_place, last_time = getattr(self, "_last_click", (None, 0.0))
        if last_place == (x, y):
            time.sleep(max(0.0, last_time + self.DOUBLE_CLICK_SECONDS - time.monotonic()))
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        self._last_click = ((x, y), time.monotonic())
        time.sleep(0.15)
        self.xdotool("mousemove", "--sync", "1", "1")

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", text)

    def key(self, name):
        self.xdotool("key", name)

    def mean_brightness(self, shot, x, y, w, h):
        """The mean grey level (0 to 1) of a screen rectangle of the screenshot."""
        return float(run("convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "Gray",
                         "-format", "%[fx:mean]", "info:").stdout)

    def screenshot(self, path):
        run("import", "-window", "root", path, env=self.env)
        return path

    def xprop(self, window, name):
        """The window's property as xprop prints it."""
        return run("xprop", "-id", window, name, env=self.env).stdout

    def window_state(self, window):
        """The ICCCM state the window manager gave the window: Normal, Iconic or Withdrawn."""
        out = run("xprop", "-id", window, "WM_STATE", env=self.env).stdout
        for line in out.splitlines():
            if "window state:" in line:
                return line.split(":", 1)[1].strip()
        return ""


class Looks:
    """Reads the launcher window's controls from screenshots."""

    def __init__(self, pictures_dir, scratch_dir):
        self.pictures = pictures_dir
        self.scratch = scratch_dir
        self.count = 0

    def _file(self, suffix):
        self.count += 1
        return os.path.join(self.scratch, f"look-{self.count}{suffix}")

    def crop(self, shot, window_origin, x, y, w, h):
        out = self._file(".png")
        ox, oy = window_origin
        run("convert", shot, "-crop", f"{w}x{h}+{ox + x}+{oy + y}", "+repage", out)
        return out

    def _expected(self, picture, x, y, w, h, rows=None):
        """The picture drawn over the background at x, y, as the window shows it."""
        out = self._file(".png")
        background = os.path.join(self.pictures, "background.png")
        command = ["convert", background, "-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        if picture:
            command += [os.path.join(self.pictures, picture), "-composite"]
        if rows:
            command += ["-crop", f"{w}x{rows}+0+0", "+repage"]
        run(*command, out)
        return out

    @staticmethod
    def _distance(a, b):
        result = subprocess.run(["compare", "-metric", "RMSE", a, b, "null:"], capture_output=True, text=True)
        # "1234.5 (0.0188)": the normalised distance in brackets.
        return float(result.stderr.split("(")[1].split(")")[0])

    def look(self, shot, origin, x, y, w, h, candidates, rows=None):
        """Which of the candidate pictures (None: the bare background) the screen shows at x, y."""
        seen = self.crop(shot, origin, x, y, w, rows or h)
        scores = {c: self._distance(seen, self._expected(c, x, y, w, h, rows)) for c in candidates}
        return min(scores, key=scores.get)

    def bar_width(self, shot, origin, x, y, row):
        """Columns of a progress bar, counted from its left end, that show the bar picture."""
        ox, oy = origin
        raw = subprocess.run(["convert", shot, "-crop", f"{PROGRESS_BAR_WIDTH}x1+{ox + x}+{oy + y + row}", "+repage",
                              "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
        bar = subprocess.run(["convert", os.path.join(self.pictures, "bar.png"), "-background", "black",
                              "-flatten", "-crop", f"{PROGRESS_BAR_WIDTH}x1+0+{row}", "+repage", "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
        width = 0
        for column in range(PROGRESS_BAR_WIDTH):
            seen, drawn = raw[3 * column:3 * column + 3], bar[3 * column:3 * column + 3]
            if max(abs(s - d) for s, d in zip(seen, drawn)) <= 40:
                width = column + 1
        return width

    def read_text(self, shot, origin, x, y, w, h, channel="B", thresholds=(55, 65, 75), languages="eng+rus"):
        """Light text on a darker ground, read with tesseract: one reading per
        brightness threshold, since the best cut differs with the ground."""
        if not shutil.which("tesseract"):
            raise CheckUnavailable("tesseract is not installed (tesseract-ocr, -eng, -rus), so texts cannot be read")
        crop = self.crop(shot, origin, x, y, w, h)
        variants = []
        for threshold in thresholds:
            variants.append(self._file(".png"))
            run("convert", crop, "-channel", channel, "-separate", "-resize", "400%", "-threshold", f"{threshold}%",
                "-negate", "-bordercolor", "white", "-border", "20", variants[-1])
        # One page with a line per threshold: tesseract starts once.
        page = self._file(".png")
        run("convert", *variants, "-append", page)
        out = subprocess.run(["tesseract", page, "-", "--psm", "6", "-l", languages], capture_output=True, text=True)
        return [line.strip() for line in out.stdout.splitlines() if line.strip()]
