"""A Wine prefix of a test's own, and Windows paths of Unix files in it."""
import os
import subprocess


def windows_path(path):
    """Wine's drive Z: is the Unix root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# The launcher's settings store.
STORE_KEY = r"HKEY_CURRENT_USER\Software\Morrowick"


class Wine:
    """A Wine prefix of the session's own, with one persistent wineserver."""

    def __init__(self, prefix):
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)
        os.makedirs(prefix, exist_ok=True)
        if not os.path.exists(os.path.join(prefix, "system.reg")):
            subprocess.run(["wineboot", "--init"], env=self.env, check=True, capture_output=True, timeout=300)
            subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=300)
        # A persistent server keeps every later start quick; it holds no pipe of ours.
        subprocess.run(["wineserver", "-p"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Wine's own services start with the first program and outlive it:
        # started here, they hold none of the pipes that run() reads.
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)

    def run(self, *command, timeout=120):
        return subprocess.run(["wine", *command], env=self.env, capture_output=True, timeout=timeout)

    def reg_values(self, key):
        """The values of a registry key as name (lower case) -> data."""
        done = self.run("reg", "query", key)
        values = {}
        for line in done.stdout.decode(errors="replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0].lower()] = parts[2] if len(parts) > 2 else ""
        return values

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
