"""The service and the player's machine of one session step.

A game client made by the demo's script, published for three servers with
arvenhold-publish (signed with a release manifest under the test root key
when the session has one), served by nginx on loopback (the downloads over HTTP, the
news pages over HTTPS with a certificate trusted only in the session's own
home folder), a copy of the launcher with its service settings beside it,
and the launcher's settings store in that home folder.
"""
import configparser
import filecmp
import hashlib
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time

from screen import run, wait_for
from skin_geometry import WINDOW_SIZE

SERVER_NAMES = ["Emberfall", "Northwatch", "Duskmoor"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# The lock file that every update run leaves at the top of its client folder.
LOCK_FILE = ".arvenhold-lock"
# A stream being fetched lies at the top of the client folder under this
# prefix and the MD5 of its listed path; the record of its durable bytes
# beside it, ending in the suffix, keeps it for the next run.
PARTIAL_STREAM_PREFIX = ".arvenhold-partial-"
PARTIAL_RECORD_SUFFIX = ".record"


def partial_stream(client, listed_path):
    """Where the stream of the listed file (like "\\data\\x.pak") is fetched to."""
    digest = hashlib.md5(listed_path.encode()).hexdigest().upper()
    return os.path.join(client, PARTIAL_STREAM_PREFIX + digest)


def client_files(root):
    """Every file below the folder, as relative paths, without the lock file."""
    found = set()
    for folder, _, names in os.walk(root):
        found.update(os.path.relpath(os.path.join(folder, n), root) for n in names)
    found.discard(LOCK_FILE)
    return found


def same_tree(a, b):
    """The two folders hold the same file names with byte-identical contents."""
    names_a, names_b = client_files(a), client_files(b)
    if names_a != names_b:
        return False
    return all(filecmp.cmp(os.path.join(a, n), os.path.join(b, n), shallow=False) for n in names_a)


class World:
    def __init__(self, work_dir, source_root, publish, launcher, version, root_key=None, release_key=None):
        self.dir = work_dir
        self.source_root = source_root
        self.publish = publish
        self.launcher_build = launcher
        self.version = version
        self.client = os.path.join(work_dir, "client")
        self.published = os.path.join(work_dir, "published")
        self.home = os.path.join(work_dir, "home")
        self.state = os.path.join(work_dir, "nginx")
        self.launcher_dir = os.path.join(work_dir, "launcher")
        self.root_key = root_key
        self.release_key = release_key
        self.manifest_key = os.path.join(work_dir, "manifest.key")
        self.processes = []
        self.launcher_process = None
        os.makedirs(self.state)
        os.makedirs(os.path.join(self.home, ".config", "Morrowick"))
        self._make_client()
        self._publish()
        self._start_nginx()
        self.sign()
        self.place_launcher(launcher)

    # --- the service -----------------------------------------------------
    def _demo(self, script, *arguments):
        return run(os.path.join(self.source_root, "demo", script), *arguments)

    def _make_client(self):
        self._demo("make-client.sh", self.client, "2")

    def _publish(self):
        critical = os.path.join(self.source_root, "demo", "critical.txt")
        for server in (1, 2, 3):
            run(self.publish, "build", "--server", str(server), "--critical", critical, self.client, self.published)
        run(self.publish, "servers", self.published, "3", *SERVER_NAMES, "")
        run(self.publish, "version", self.published, self.version)
        run(self.publish, "custom-lists", self.published)

    def republish(self):
        """Publishes the client as it now stands, as a publisher does for a
        release, and signs it when the world has a root key."""
        self._publish()
        self.sign()

    def sign(self):
        """With a root key: signs what the folder now holds into the release
        manifest for the download host, as a publisher does after every change
        (the root document and the manifest key are made the first time)."""
        if not self.root_key:
            return
        if not os.path.exists(self.manifest_key):
            run(self.publish, "keygen", "--role", "manifest", self.manifest_key)
            run(self.publish, "rotate", self.published, "--new-root-key", self.root_key,
                "--manifest-key", self.manifest_key + ".pub", "--successor-key", self.release_key + ".pub")
        run(self.publish, "manifest", self.published, "--manifest-key", self.manifest_key,
            "--origin", f"127.0.0.1:{self.download_port}")

    def listed_path(self, path):
        """The request path of the by-hash copy that the release manifest lists for `path`."""
        with open(os.path.join(self.published, "release.manifest")) as f:
            for line in f:
                words = line.split()
                if words[:1] in (["File:"], ["Stream:"]) and words[-1] == path:
                    return "/by-hash/sha256/" + words[2]
        raise AssertionError(f"{path} is not listed in the release manifest")

    def expire_manifest(self):
        """Signs the release manifest again as it stood a fortnight ago: the
        same files, expired a week ago, with the next Sequence. Signed with
        openssl from the manifest key's seed, as a publisher's stale copy
        would be."""
        path = os.path.join(self.published, "release.manifest")
        with open(path) as f:
            text = f.read()
        text = re.sub(r"^Sequence: (\d+)$", lambda m: f"Sequence: {int(m.group(1)) + 1}", text, flags=re.M)
        text = re.sub(r"^Issued: .*$", time.strftime("Issued: %Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() - 14 * 86400)),
                      text, flags=re.M)
        text = re.sub(r"^Expires: .*$", time.strftime("Expires: %Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() - 7 * 86400)),
                      text, flags=re.M)
        with open(self.manifest_key) as f:
            seed = bytes.fromhex(f.read().splitlines()[-1][:64])  # after the role header line
        with tempfile.TemporaryDirectory() as scratch:
            key = os.path.join(scratch, "key.der")
            with open(key, "wb") as f:  # PKCS #8 of an Ed25519 seed
                f.write(bytes.fromhex("302e020100300506032b657004220420") + seed)
            with open(path, "w") as f:
                f.write(text)
            subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-keyform", "DER",
                            "-in", path, "-out", path + ".sig"], check=True, capture_output=True)

    def _start_nginx(self):
        certificates = os.path.join(self.dir, "certificates")
        self._demo("certificates.sh", certificates, self.home)
        news = os.path.join(self.dir, "news")
        self._demo("news-pages.sh", news)
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        for _ in range(3):
            self.news_port, self.download_port = free_port(), free_port()
            conf = os.path.join(self.state, "nginx.conf")
            text = self._demo("nginx-conf.sh", self.state, "--news", news, "--news-port", str(self.news_port),
                              "--cert", os.path.join(certificates, "server.pem"),
                              "--key", os.path.join(certificates, "server.key"),
                              "--site", self.published, "--port", str(self.download_port),
                              "--slow-switch", "--access-log").stdout
            with open(conf, "w") as f:
                f.write(text)
            process = subprocess.Popen([nginx, "-p", self.state, "-e", os.path.join(self.state, "error.log"),
                                        "-c", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
            if process.poll() is None:
                self.processes.append(process)
                return
        raise RuntimeError("nginx did not start: " + open(os.path.join(self.state, "error.log")).read())

    def access_log(self):
        try:
            with open(os.path.join(self.state, "access.log")) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def requested(self, path):
        return f'"GET {path} ' in self.access_log()

    def patch_list_requested(self, server):
        """Whether a launcher fetched the server's patch list: by its hash when signed."""
        path = f"patchlist_{server}/patchlist.patchl"
        return self.requested(self.listed_path(path) if self.root_key else "/" + path)

    def serve_slowly(self, slow):
        marker = os.path.join(self.state, "slow")
        if slow:
            open(marker, "w").close()
        elif os.path.exists(marker):
            os.remove(marker)

    # --- the player's machine -------------------------------------------
    def place_launcher(self, executable, download_port=None):
        os.makedirs(self.launcher_dir, exist_ok=True)
        target = os.path.join(self.launcher_dir, "Arvenhold")
        shutil.copy2(executable, target)
        port = download_port or self.download_port
        with open(os.path.join(self.launcher_dir, "Arvenhold.ini"), "w") as f:
            f.write(f"[Service]\nDownloadHost=127.0.0.1:{port}\nCustomListHost=127.0.0.1:{port}\n"
                    f"WebHost=127.0.0.1:{self.news_port}\n")
        return target

    @property
    def store_file(self):
        return os.path.join(self.home, ".config", "Morrowick", "Arvenhold.ini")

    def seed_store(self, **values):
        with open(self.store_file, "w") as f:
            f.write("[Settings]\n" + "".join(f"{k}={v}\n" for k, v in values.items()))

    def store(self):
        parser = configparser.ConfigParser(interpolation=None)
        parser.read(self.store_file)
        return {k.lower(): v for k, v in parser["Settings"].items()} if parser.has_section("Settings") else {}

    def client_dir(self, name, copy_of_client=False):
        path = os.path.join(self.dir, "clients", name)
        if copy_of_client:
            shutil.copytree(self.client, path)
        else:
            os.makedirs(path)
        return path

    def environment(self, display_env):
        # The state folder too, so that the trust a launcher stores stays in this world.
        return dict(display_env, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                    XDG_STATE_HOME=os.path.join(self.home, ".local", "state"),
                    XDG_DATA_HOME=os.path.join(self.home, ".local", "share"))

    def start_launcher(self, display, working_dir=None):
        log = open(os.path.join(self.dir, "launcher.log"), "ab")
        self.launcher_process = subprocess.Popen(
            [os.path.join(self.launcher_dir, "Arvenhold")], cwd=working_dir or self.dir,
            env=self.environment(display.env), stdout=log, stderr=log, start_new_session=True)
        return self.launcher_process

    def stop_launcher(self):
        process = self.launcher_process
        if process and process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.launcher_process = None

    def close(self):
        self.stop_launcher()
        for process in self.processes:
            process.terminate()
            process.wait()


def wait_for_window(display, timeout=60):
    """The launcher's main window once it is shown: id and screen origin."""
    def found():
        for window in display.windows("Arvenhold"):
            try:
                x, y, w, h = display.geometry(window)
            except subprocess.CalledProcessError:
                continue  # gone between the listing and the look (a window of start-up's)
            if (w, h) == WINDOW_SIZE:
                return window, (x, y)
        return None
    return wait_for("the launcher window (%d x %d)" % WINDOW_SIZE, found, timeout)
