#!/usr/bin/env python3
"""Builds longadd and its packages, for every machine it ships for, three
times from the same sources and checks that every file that ships is the
same byte for byte.

The builds differ in all a build may not depend on: the folder (its path
and its length), the time of the build and the files' own times, the time
zone, and the builder: a third build runs as a plain user (nobody, when this
runs as root) under umask 077, against the first under 022. SOURCE_DATE_EPOCH
is unset, so the time in the packages must come from the commit. Where a
file differs, diffoscope shows how. They build the work tree as it stands,
files not yet added included, and run side by side.

Beside them ./release runs in a clone holding the same work tree as its
commit: it must refuse a commit without its tag and a tree that differs from
it, and then make the same bytes into dist/VERSION, with SHA256SUMS, signed
with a throwaway minisign key: the signature must verify, and one byte
changed in a file, in the list or in the signature must be caught.

    reproducible_packages.py SOURCE_DIR WORK_DIR
"""
import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

from machines import MACHINES, RPM_NAMES
from report import finish, outcome

source_dir, work_dir = sys.argv[1], sys.argv[2]
VERSION = re.search(r"project\(longadd VERSION ([0-9.]+)",
                    open(os.path.join(source_dir, "CMakeLists.txt")).read()).group(1)
# The shipped files, as packaging/build_release_files.sh leaves them in its
# OUT_DIR, and the programs inside them, from the build folders.
PACKAGES = [f"longadd-{VERSION}-linux-{row['uname']}.tar.gz" for row in MACHINES] + \
           [f"longadd_{VERSION}_{row['debian']}.deb" for row in MACHINES if row["deb"] != "-"] + \
           [f"longadd-{VERSION}-1.{RPM_NAMES[row['uname']]}.rpm" for row in MACHINES if row["rpm"] == "yes"] + \
           [f"longadd-{VERSION}-Windows.zip", f"longadd-{VERSION}-Windows.exe"]
SHIPPED = [f"out/{name}" for name in PACKAGES] + [f"build/{row['static']}/longadd" for row in MACHINES] + \
          ["build/windows/longadd.exe"]
SOURCES = f"longadd-{VERSION}.tar.gz"  # the source archive ./release makes too
HOST_TGZ = f"out/longadd-{VERSION}-linux-{os.uname().machine}.tar.gz"
HOST_RPM = f"out/longadd-{VERSION}-1.{RPM_NAMES[os.uname().machine]}.rpm"
BUILD_FILES = ["packaging/build_release_files.sh", ".", "out"]


def run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL, **options)
    if done.returncode != 0:
        sys.exit(f"reproducible_packages.py: {' '.join(command)} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


def work_tree_files():
    """The work tree's files as they stand: those tracked that are there, and those not yet added that git
    does not ignore, so that a new source file is built before it is committed."""
    listed = run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=source_dir)
    return sorted({name for name in listed.split("\0") if name and os.path.lexists(os.path.join(source_dir, name))})


def copy_sources(folder, file_time):
    """The sources as they stand in the work tree, with the history, every file given file_time."""
    names = work_tree_files()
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
    run(["bash", *BUILD_FILES], cwd=folder, env=environment, umask=umask, **user)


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
    rpm = os.path.join(folder, HOST_RPM)
    build_time, build_host = run(["rpm", "-qp", "--queryformat", "%{BUILDTIME} %{BUILDHOST}", rpm]).split()
    rpm_times = {int(word) for word in run(["rpm", "-qp", "--queryformat", "[%{FILEMTIMES}\n]", rpm]).split()}
    return [outcome("the .tar.gz's files carry the commit's time, not the clock's",
                    [] if times == {commit_time} else [f"times {sorted(times)}, the commit's {commit_time}"]),
            outcome("the .rpm's build time and files carry the commit's time, and one build host's name",
                    [] if rpm_times == {commit_time} and int(build_time) == commit_time and build_host == "reproducible"
                    else [f"built {build_time} on {build_host}, its files' times {sorted(rpm_times)}, "
                          f"the commit's {commit_time}"])]


def released(folder):
    """./release in a clone that holds the work tree as its commit, at the time of the commit checked out, so
    that its files must be the builds' byte for byte: first refusing what it must refuse, then made. Returns
    the results and the folder it made them in."""
    head_time = run(["git", "log", "-1", "--format=%ct"], cwd=source_dir).strip()
    run(["git", "clone", "-q", "--no-hardlinks", source_dir, folder])
    git = dict(cwd=folder, env=dict(os.environ, GIT_AUTHOR_NAME="release test", GIT_AUTHOR_EMAIL="test@example.org",
                                    GIT_COMMITTER_NAME="release test", GIT_COMMITTER_EMAIL="test@example.org",
                                    GIT_COMMITTER_DATE=f"@{head_time} +0000", GIT_AUTHOR_DATE=f"@{head_time} +0000"))
    run(["git", "rm", "-rqf", "--ignore-unmatch", "."], **git)
    copy = subprocess.run(["tar", "-cf", "-", "--null", "-T", "-"], cwd=source_dir,
                          input="\0".join(work_tree_files()).encode(), capture_output=True, check=True).stdout
    subprocess.run(["tar", "-xf", "-", "-C", folder], input=copy, check=True)
    run(["git", "add", "-A"], **git)
    if subprocess.run(["git", "diff", "--cached", "--quiet"], cwd=folder).returncode:
        run(["git", "commit", "-qm", "the work tree as it stands"], **git)
    for tag in run(["git", "tag", "--points-at", "HEAD"], cwd=folder).split():
        run(["git", "tag", "-d", tag], cwd=folder)
    results = []

    def refused(what, wanted_words, *options):
        done = subprocess.run(["./release", *options], cwd=folder, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL)
        problems = [] if done.returncode != 0 and wanted_words in done.stderr else \
            [f"status {done.returncode}, said {done.stderr.strip()!r}"]
        if os.path.exists(os.path.join(folder, "dist")):
            problems.append("it made dist/ all the same")
        results.append(outcome(f"./release refuses {what}", problems))

    refused("a commit without a tag", f"not tagged v{VERSION}")
    run(["git", "tag", "v0.0.1"], **git)
    refused("a tag that is not the version", f"not tagged v{VERSION}")
    for tag in (f"v{VERSION}-rc1", VERSION):
        run(["git", "tag", tag], **git)
        refused(f"a tag that holds the version but is not v{VERSION}: {tag}", f"not tagged v{VERSION}")
        run(["git", "tag", "-d", tag], **git)
    run(["git", "tag", f"v{VERSION}", "HEAD~1"], **git)
    refused("the version's tag on another commit", f"not tagged v{VERSION}")
    run(["git", "tag", "-d", f"v{VERSION}"], **git)
    run(["git", "tag", "-a", f"v{VERSION}", "-m", f"longadd {VERSION}"], **git)
    with open(os.path.join(folder, "a-stray-file.cpp"), "w") as file:
        file.write("// not added\n")
    refused("a file not added, naming it", "a-stray-file.cpp")
    os.remove(os.path.join(folder, "a-stray-file.cpp"))
    with open(os.path.join(folder, "README.md"), "a") as file:
        file.write("a change not committed\n")
    refused("a change not committed", "differs from the commit")
    run(["git", "checkout", "README.md"], cwd=folder)
    # A key made where the steps once made it, in the tree: ignored, so not refused for it; the missing
    # certificate is, before anything is built.
    with open(os.path.join(folder, "longadd.key"), "w") as file:
        file.write("a secret\n")
    refused("a certificate that is not there, before it builds", "missing-cert.pem",
            "--windows-cert", "missing-cert.pem", "--windows-key", "longadd.key")
    os.remove(os.path.join(folder, "longadd.key"))
    refused("a time stamp without a certificate and its key", "--timestamp goes with",
            "--timestamp", "http://timestamp.example")

    # A throwaway key pair, without a password, as minisign -G -W makes it.
    keys = os.path.join(os.path.dirname(folder), "release-keys")
    os.makedirs(keys)
    public_key, secret_key = os.path.join(keys, "longadd.pub"), os.path.join(keys, "longadd.key")
    run(["minisign", "-G", "-W", "-p", public_key, "-s", secret_key])
    environment = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    done = subprocess.run(["./release", "--key", secret_key], cwd=folder, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, env=dict(environment, TZ="America/New_York", WINEDEBUG="-all"))
    dist = os.path.join(folder, "dist", VERSION)
    made = sorted(os.listdir(dist)) if os.path.isdir(dist) else []
    problems = [] if done.returncode == 0 else [f"status {done.returncode}: {done.stderr.strip()[-2000:]}"]
    if made != sorted(PACKAGES + [SOURCES, "SHA256SUMS", "SHA256SUMS.minisig"]):
        problems.append(f"dist/{VERSION} holds {made}")
    results.append(outcome(f"./release makes the {len(PACKAGES)} files, the source archive, SHA256SUMS and its "
                           f"signature into dist/{VERSION}", problems))
    checked = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=dist, capture_output=True, text=True)
    listed = [line.split("  ", 1)[1] for line in open(os.path.join(dist, "SHA256SUMS"))] if made else []
    results.append(outcome("its SHA256SUMS lists each file once and matches them",
                           [] if checked.returncode == 0 and
                           sorted(name.strip() for name in listed) == sorted(PACKAGES + [SOURCES])
                           else [checked.stdout + checked.stderr]))
    results.append(outcome(f"{SOURCES} holds the commit's files in longadd-{VERSION}/", source_archive_problems(
        os.path.join(dist, SOURCES), folder)))
    results += signature_checks(dist, public_key, folder)
    return results, dist


def source_archive_problems(archive, folder):
    """The source archive holds the files of the commit released, each in longadd-VERSION/, and nothing else."""
    if not os.path.exists(archive):
        return ["not made"]
    with tarfile.open(archive) as opened:
        names = sorted(member.name for member in opened.getmembers() if member.isfile())
    committed = sorted(f"longadd-{VERSION}/{name}" for name in run(["git", "ls-files"], cwd=folder).split("\n") if name)
    return [] if names == committed else [f"it holds {len(names)} files, the commit {len(committed)}: "
                                          f"{sorted(set(names) ^ set(committed))[:5]}"]


def signature_checks(dist, public_key, folder):
    """The signed list verifies, its trusted comment names the version and the commit, and one byte changed in
    a file, in SHA256SUMS or in the signature fails the check that should catch it; each put back after."""
    if not os.path.exists(os.path.join(dist, "SHA256SUMS.minisig")):
        return [outcome("SHA256SUMS is signed", ["no SHA256SUMS.minisig"])]

    def verified():
        return subprocess.run(["minisign", "-V", "-m", "SHA256SUMS", "-p", public_key], cwd=dist,
                              capture_output=True, text=True)

    def sums_hold():
        return subprocess.run(["sha256sum", "--strict", "--quiet", "-c", "SHA256SUMS"], cwd=dist,
                              capture_output=True).returncode == 0

    commit = run(["git", "rev-parse", "HEAD"], cwd=folder).strip()
    done = verified()
    wanted = f"Trusted comment: longadd {VERSION}, commit {commit}"
    results = [outcome("SHA256SUMS.minisig verifies with the public key, naming the version and the commit",
                       [] if done.returncode == 0 and wanted in done.stdout else [done.stdout + done.stderr])]
    for name, check in ((PACKAGES[0], sums_hold), ("SHA256SUMS", lambda: verified().returncode == 0),
                        ("SHA256SUMS.minisig", lambda: verified().returncode == 0)):
        path = os.path.join(dist, name)
        with open(path, "rb") as file:
            kept = file.read()
        at = len(kept) // 2
        with open(path, "wb") as file:
            file.write(kept[:at] + bytes([kept[at] ^ 0x01]) + kept[at + 1:])
        caught = not check()
        with open(path, "wb") as file:
            file.write(kept)
        results.append(outcome(f"one byte changed in {name} fails the check", [] if caught else ["it still passed"]))
    return results


first = os.path.join(work_dir, "one")
# The second with spaces in its path, as a clone in "my work" has them.
second = os.path.join(work_dir, "a second folder")
# Where a plain user can reach it, whatever folder holds this checkout.
plain_user_dir = tempfile.mkdtemp(prefix="longadd-plain-user-")
try:
    os.chmod(plain_user_dir, 0o755)
    third = os.path.join(plain_user_dir, "build")
    run(["rm", "-rf", work_dir])
    copy_sources(first, time.time())
    copy_sources(second, 1_000_000_000)  # September 2001
    copy_sources(third, time.time())
    # Side by side: each build is its own folder.
    with concurrent.futures.ThreadPoolExecutor() as pool:
        builds = [pool.submit(build, first, "UTC"), pool.submit(build, second, "Asia/Tokyo"),
                  pool.submit(build, third, "UTC", umask=0o077, as_nobody=os.geteuid() == 0)]
        release = pool.submit(released, os.path.join(work_dir, "release-clone"))
        for each in builds:
            each.result()
        release_results, dist = release.result()
    builder = "nobody" if os.geteuid() == 0 else "this user"
    results = ([outcome(f"{name} is the same from both builds",
                        differences(os.path.join(first, name), os.path.join(second, name))) for name in SHIPPED]
               + [outcome(f"{name} is the same when built by {builder} under umask 077",
                          differences(os.path.join(first, name), os.path.join(third, name))) for name in SHIPPED]
               + packed_at_commit_time(first) + release_results
               + [outcome(f"{name} from ./release is the build's",
                          differences(os.path.join(first, "out", name), os.path.join(dist, name))) for name in PACKAGES])
finally:
    # The folders the .rpm files of the build with spaces were made in, which that build's next .rpm would remove.
    for record in glob.glob(os.path.join(glob.escape(second), "build", "*", "rpm_scratch_folder.txt")):
        with open(record) as file:
            shutil.rmtree(file.read(), ignore_errors=True)
    # Built as nobody: removed as root, which may.
    shutil.rmtree(plain_user_dir, ignore_errors=True)
    shutil.rmtree(work_dir, ignore_errors=True)
finish(results)
