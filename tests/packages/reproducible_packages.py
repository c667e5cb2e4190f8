#!/usr/bin/env python3
"""Builds longadd and its packages, for every machine it ships for, three
times from the same sources and checks that every file that ships is the
same byte for byte.

The builds differ in all a build may not depend on: the folder (its path
and its length), the time of the build and the files' own times, the time
zone, and the builder: a third build runs as a plain user (nobody, when this
runs as root) under umask 077, against the first under 022. SOURCE_DATE_EPOCH
is unset, so the time in the packages must come from the commit. Where a
file differs, diffoscope shows how.

    reproducible_packages.py SOURCE_DIR WORK_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

from machines import DEBIAN_NAMES
from report import finish, outcome

source_dir, work_dir = sys.argv[1], sys.argv[2]
VERSION = re.search(r"project\(longadd VERSION ([0-9.]+)",
                    open(os.path.join(source_dir, "CMakeLists.txt")).read()).group(1)
# Each Linux machine: the static build's preset, the .deb's, and the
# machine as uname -m names it; the packages take its names.
LINUX_MACHINES = [("release", "deb", os.uname().machine), ("arm64", "deb-arm64", "aarch64"),
                  ("armhf", "deb-armhf", "armv7l")]
HOST_TGZ = f"build/release/packages/longadd-{VERSION}-linux-{os.uname().machine}.tar.gz"
SHIPPED = [name for static, deb, machine in LINUX_MACHINES
           for name in (f"build/{static}/longadd", f"build/{static}/packages/longadd-{VERSION}-linux-{machine}.tar.gz",
                        f"build/{deb}/packages/longadd_{VERSION}_{DEBIAN_NAMES[machine]}.deb")] + \
          ["build/windows/longadd.exe",
           f"build/windows/packages/longadd-{VERSION}-Windows.zip",
           f"build/windows/packages/longadd-{VERSION}-Windows.exe"]
BUILDS = [command for static, deb, _ in LINUX_MACHINES for command in (
              ["cmake", "--preset", static, "-DLONGADD_TESTS=OFF"],
              ["cmake", "--build", "--preset", static],
              ["cpack", "--config", f"build/{static}/CPackConfig.cmake"],
              ["cmake", "--workflow", "--preset", deb])] + [
    ["cmake", "--preset", "windows", "-DLONGADD_TESTS=OFF"],
    ["cmake", "--build", "--preset", "windows"],
    ["cpack", "--config", "build/windows/CPackConfig.cmake"],
]


def run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL, **options)
    if done.returncode != 0:
        sys.exit(f"reproducible_packages.py: {' '.join(command)} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


def copy_sources(folder, file_time):
    """The sources as they stand in the work tree, with the history, every file given file_time."""
    tracked = run(["git", "ls-files", "-z"], cwd=source_dir).split("\0")
    names = [name for name in tracked if name and os.path.lexists(os.path.join(source_dir, name))]
    os.makedirs(folder)
    archive = subprocess.run(["tar", "-cf", "-", "--null", "-T", "-", ".git"], cwd=source_dir,
                             input="\0".join(names).encode(), capture_output=True, check=True).stdout
    subprocess.run(["tar", "-xf", "-", "-C", folder], input=archive, check=True)
    for top, folders, files in os.walk(folder):
        for name in folders + files:
            os.utime(os.path.join(top, name), (file_time, file_time), follow_symlinks=False)


NOBODY = 65534


def build(folder, time_zone, umask=0o022, as_nobody=False):
    environment = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    environment.update(TZ=time_zone, WINEDEBUG="-all")
    user = {}
    if as_nobody:
        for top, folders, files in os.walk(folder):
            for name in [top] + [os.path.join(top, entry) for entry in folders + files]:
                os.lchown(name, NOBODY, NOBODY)
        environment["HOME"] = folder
        user = dict(user=NOBODY, group=NOBODY, extra_groups=[])
    for command in BUILDS:
        run(command, cwd=folder, env=environment, umask=umask, **user)


def differences(first, second):
    if not os.path.exists(first) or not os.path.exists(second):
        return ["not made by both builds"]
    with open(first, "rb") as one, open(second, "rb") as other:
        if one.read() == other.read():
            return []
    shown = subprocess.run(["diffoscope", "--text", "-", first, second], capture_output=True, text=True)
    return ["the two builds differ:"] + (shown.stdout or shown.stderr).splitlines()[:60]


def packed_at_commit_time(folder):
    commit_time = int(run(["git", "log", "-1", "--format=%ct"], cwd=source_dir))
    with tarfile.open(os.path.join(folder, HOST_TGZ)) as archive:
        times = {member.mtime for member in archive.getmembers()}
    return outcome("the .tar.gz's files carry the commit's time, not the clock's",
                   [] if times == {commit_time} else [f"times {sorted(times)}, the commit's {commit_time}"])


first = os.path.join(work_dir, "one")
second = os.path.join(work_dir, "a-second-folder")
# Where a plain user can reach it, whatever folder holds this checkout.
plain_user_dir = tempfile.mkdtemp(prefix="longadd-plain-user-")
os.chmod(plain_user_dir, 0o755)
third = os.path.join(plain_user_dir, "build")
run(["rm", "-rf", work_dir])
copy_sources(first, time.time())
build(first, "UTC")
copy_sources(second, 1_000_000_000)  # September 2001
build(second, "Asia/Tokyo")
copy_sources(third, time.time())
build(third, "UTC", umask=0o077, as_nobody=os.geteuid() == 0)
builder = "nobody" if os.geteuid() == 0 else "this user"
results = ([outcome(f"{name} is the same from both builds",
                differences(os.path.join(first, name), os.path.join(second, name))) for name in SHIPPED]
       + [outcome(f"{name} is the same when built by {builder} under umask 077",
                  differences(os.path.join(first, name), os.path.join(third, name))) for name in SHIPPED]
       + [packed_at_commit_time(first)])
shutil.rmtree(plain_user_dir)
finish(results)
