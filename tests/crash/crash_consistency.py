#!/usr/bin/env python3
"""Crash consistency of a full check.

A generated client of a few hundred files is published in a new version and
served by nginx on loopback; arvenhold-patch updates an old copy of it (its
large pack by delta).

  kill       SIGKILL at random moments (--trials kills in all), each followed
             by a check of the tree and, sometimes after a second kill, by a
             run that completes. After every kill each published file holds
             its old content or its new content, never missing or partial
             (other files, the engine's temporaries, are listed). After every
             completed run the tree is byte-identical to the published one,
             with nothing else in it.
  full-disk  the client folder on a small tmpfs that cannot hold the update:
             the run fails with every file old or new and no temporary left;
             with room again, the next run completes byte-identical. Skipped
             (exit 77) where no tmpfs can be mounted.
"""
import argparse
import hashlib
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read_tree(root):
    """Every regular file below root: relative path -> MD5 hex digest."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = hashlib.md5(f.read()).hexdigest()
    return found


def make_contents(rng, count):
    """The old and the new version of a client: about two thirds of the old
    files change (some to empty, some grow), a few new files appear, a few
    large ones make transfers and unpacks long enough to be cut."""
    old, new = {}, {}
    for i in range(count):
        path = os.path.join(f"folder{i % 7}", f"sub{i % 3}", f"file{i:04d}.dat")
        if i % 60 == 0:
            size = rng.randrange(256 << 10, 1 << 20)
        else:
            size = rng.randrange(0, 6000)
        data = rng.randbytes(size // 2) + bytes(size - size // 2)
        old[path] = data
        roll = rng.random()
        if size >= 256 << 10:
            new[path] = rng.randbytes(size)
        elif roll < 0.55:
            new[path] = rng.randbytes(size // 3) + bytes(rng.randrange(0, 4000))
        elif roll < 0.65:
            new[path] = b""
        else:
            new[path] = data
    for i in range(count // 10):
        new[os.path.join("added", f"new{i:03d}.bin")] = rng.randbytes(rng.randrange(1, 20000))
    # A large pack published with a chunk index, changed in its middle: the
    # run patches it by delta, so kills land in its range fetches and in its
    # assembly too.
    pack = os.path.join("packs", "world.pak")
    old[pack] = rng.randbytes(12 << 20)
    middle = 6 << 20
    new[pack] = old[pack][:middle] + rng.randbytes(512 << 10) + old[pack][middle + (512 << 10):]
    return old, new


class Service:
    """The new version published with arvenhold-publish and served by nginx."""

    def __init__(self, work, publish, files):
        self.source = os.path.join(work, "published-source")
        self.site = os.path.join(work, "site")
        for path, data in files.items():
            write(os.path.join(self.source, path), data)
        quiet = dict(stdout=subprocess.DEVNULL, check=True)
        subprocess.run([publish, "build", "--server", "1", self.source, self.site], **quiet)
        subprocess.run([publish, "servers", self.site, "1", "Crash", "", "", ""], **quiet)
        subprocess.run([publish, "custom-lists", self.site], **quiet)
        self.state = os.path.join(work, "nginx")
        os.makedirs(self.state)
        self.process = None
        for _ in range(3):
            self.port = free_port()
            conf = os.path.join(self.state, "nginx.conf")
            with open(conf, "w") as f:
                f.write(self._conf())
            nginx = shutil.which("nginx") or "/usr/sbin/nginx"
            self.process = subprocess.Popen([nginx, "-p", self.state, "-c", conf, "-e",
                                             os.path.join(self.state, "error.log")],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._accepts():
                return
            self.process.kill()
            self.process.wait()
        raise RuntimeError("nginx did not start")

    def _conf(self):
        generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo", "nginx-conf.sh")
        return subprocess.run(["bash", generator, self.state, "--site", self.site, "--port", str(self.port)],
                              check=True, capture_output=True, text=True).stdout

    def _accepts(self):
        for _ in range(200):
            if self.process.poll() is not None:
                return False
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return True
            except OSError:
                time.sleep(0.05)
        return False

    def host(self):
        return f"127.0.0.1:{self.port}"

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Checker:
    def __init__(self, old_files, new_files):
        self.old = {p: hashlib.md5(d).hexdigest() for p, d in old_files.items()}
        self.new = {p: hashlib.md5(d).hexdigest() for p, d in new_files.items()}
        self.corrupted = 0
        self.leftovers = 0

    def after_interruption(self, client, moment):
        """Every published file old or new, none missing or partial; what else
        is there is listed. Returns the problems found."""
        tree = read_tree(client)
        problems = []
        for path, new_digest in self.new.items():
            got = tree.get(path)
            if got is None:
                if path in self.old:
                    problems.append(f"{path} is missing {moment}")
            elif got != new_digest and got != self.old.get(path):
                problems.append(f"{path} is neither old nor new {moment}")
        self.corrupted += len(problems)
        extras = sorted(set(tree) - set(self.new) - {LOCK_FILE})
        return problems, extras

    def after_completion(self, client, moment):
        """Byte-identical to the published tree with nothing else."""
        tree = read_tree(client)
        problems = [f"{p} differs from the published file {moment}"
                    for p, d in self.new.items() if tree.get(p) not in (None, d)]
        problems += [f"{p} is missing {moment}" for p in self.new if p not in tree]
        # The lock file of the client folder stays by design; anything else
        # that is not published is a leftover.
        extras = set(tree) - set(self.new) - {LOCK_FILE}
        problems += [f"unexpected file {p} survives {moment}" for p in sorted(extras)]
        self.corrupted += sum(1 for p in problems if "unexpected" not in p)
        self.leftovers += sum(1 for p in problems if "unexpected" in p)
        return problems


# Every update run locks the client folder through this file and leaves it.
LOCK_FILE = ".arvenhold-lock"


class Patcher:
    def __init__(self, tool, host, config):
        self.tool, self.host, self.config = tool, host, config

    def start(self, client):
        env = dict(os.environ, XDG_CONFIG_HOME=self.config)
        return subprocess.Popen([self.tool, "check", "--full", "--server", "1", "--dir", client,
                                 "--download-host", self.host, "--custom-list-host", self.host],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)

    def run(self, client, timeout=600):
        process = self.start(client)
        _, err = process.communicate(timeout=timeout)
        return process.returncode, err.decode(errors="replace")


def place(files, client):
    shutil.rmtree(client, ignore_errors=True)
    os.makedirs(client)
    for path, data in files.items():
        write(os.path.join(client, path), data)


def kill_trials(args, work, rng, old, checker, patcher):
    client = os.path.join(work, "client")
    place(old, client)
    began = time.monotonic()
    code, err = patcher.run(client)
    full_run = time.monotonic() - began
    if code != 0:
        return [f"the uninterrupted run failed with {code}: {err}"]
    problems = checker.after_completion(client, "after the uninterrupted run")
    print(f"an uninterrupted full check takes {full_run:.2f} s", flush=True)

    kills = completed_early = 0
    extras_seen = set()
    while kills < args.trials:
        place(old, client)
        # One kill, sometimes a second one in the run after it, then a run
        # that completes.
        for _ in range(1 if rng.random() < 0.7 else 2):
            if kills == args.trials:
                break
            process = patcher.start(client)
            time.sleep(rng.uniform(0, full_run))
            if process.poll() is not None:
                # The machine got quicker than when the run was timed: aim
                # the next kills earlier.
                completed_early += 1
                full_run = max(full_run / 2, 0.05)
            process.kill()
            process.wait()
            kills += 1
            found, extras = checker.after_interruption(client, f"after kill {kills}")
            print(f"kill {kills}: {len(found)} corrupted or missing, {len(extras)} other files", flush=True)
            problems += found
            extras_seen.update(extras)
        code, err = patcher.run(client)
        if code != 0:
            problems.append(f"the run after kill {kills} failed with {code}: {err.strip()}")
        found = checker.after_completion(client, f"after the run that followed kill {kills}")
        print(f"completed run after kill {kills}: {len(found)} problems", flush=True)
        problems += found
    print(f"{kills} kills ({completed_early} came after the run had ended), "
          f"{checker.corrupted} corrupted or missing files, "
          f"{checker.leftovers} files left over after completed runs")
    if extras_seen:
        print("files other than the published ones seen between a kill and the next completed run:")
        for path in sorted(extras_seen)[:20]:
            print("  " + path)
    return problems


def full_disk(args, work, old, new, checker, patcher):
    client = os.path.join(work, "small-disk")
    os.makedirs(client)
    def pages(files):
        return sum((len(d) + 4095) // 4096 * 4096 for d in files.values())
    # Room for the old client and a little more: the large files' downloads
    # and unpacked copies beside their old versions cannot fit.
    size = pages(old) + (128 << 10)
    # With room again: both versions, slack, and the 100 MiB that an unpack
    # always leaves free on the client's disk.
    needed = pages(old) + pages(new) + (8 << 20) + (100 << 20)
    mount = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", client],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if mount.returncode != 0:
        print("skipped: cannot mount a small tmpfs here (needs root or CAP_SYS_ADMIN): "
              + mount.stdout.decode(errors="replace").strip())
        return None
    try:
        for path, data in old.items():
            write(os.path.join(client, path), data)
        code, err = patcher.run(client)
        problems = [] if code != 0 else ["the run on a full disk reported success"]
        found, extras = checker.after_interruption(client, "after the run on a full disk")
        problems += found
        problems += [f"{p} survives the failed run on a full disk" for p in extras]
        print(f"on a {size >> 10} KiB disk the full check ended with {code}; "
              f"{len(found)} corrupted or missing files, {len(extras)} files left over")
        subprocess.run(["mount", "-o", f"remount,size={needed}", client], check=True)
        code, err = patcher.run(client)
        if code != 0:
            problems.append(f"the run with room again failed with {code}: {err.strip()}")
        problems += checker.after_completion(client, "after the run with room again")
        return problems
    finally:
        subprocess.run(["umount", client])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["kill", "full-disk"])
    parser.add_argument("--patch", required=True, help="the arvenhold-patch program")
    parser.add_argument("--publish", required=True, help="the arvenhold-publish program")
    parser.add_argument("--trials", type=int, default=30, help="kills in all (mode kill)")
    parser.add_argument("--files", type=int, default=300, help="files in the old client")
    parser.add_argument("--seed", type=int, default=None, help="random seed (printed when not given)")
    args = parser.parse_args()
    # A terminated test still stops nginx, unmounts and removes its folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if not (shutil.which("nginx") or os.path.exists("/usr/sbin/nginx")):
        print("skipped: nginx is not installed")
        return SKIP
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print(f"seed {seed}")
    rng = random.Random(seed)
    old, new = make_contents(rng, args.files)
    checker = Checker(old, new)
    with tempfile.TemporaryDirectory(prefix="arvenhold-crash-") as work:
        service = Service(work, args.publish, new)
        try:
            patcher = Patcher(args.patch, service.host(), os.path.join(work, "config"))
            if args.mode == "kill":
                problems = kill_trials(args, work, rng, old, checker, patcher)
            else:
                problems = full_disk(args, work, old, new, checker, patcher)
                if problems is None:
                    return SKIP
        finally:
            service.stop()
    for problem in problems[:50]:
        print("FAILED: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
