#!/usr/bin/env python3
"""The README's commands that install the .tar.gz and a build, and that uninstall them, run as written, for
a user whose home's path holds spaces: what they put down is there and runs, then none of it is left.

    readme_install_commands.py README.md TGZ_DIR BUILD_DIR
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

from report import finish, outcome

readme_file, tgz_dir, build_dir = sys.argv[1:4]
# What a build installs; the .tar.gz, built on musl, has the notices of what it holds besides.
INSTALLED = ["bin/longadd", "share/man/man1/longadd.1.gz", "share/doc/longadd/LICENSE"]
UNPACKED = INSTALLED + ["share/doc/longadd/NOTICES"]


def readme_command(pattern):
    """The one command of the README, in a code block or in its text, that matches pattern."""
    with open(readme_file, encoding="utf-8") as file:
        text = file.read()
    found = [line.strip() for line in text.splitlines() if re.match(r"\s{4,}\S", line) and re.search(pattern, line.strip())]
    found += [span for span in re.findall(r"`([^`\n]+)`", text) if re.search(pattern, span)]
    if len(found) != 1:
        sys.exit(f"readme_install_commands.py: {len(found)} commands in the README match {pattern!r}: {found}")
    return found[0].split("  #")[0]


def shell(command, home, cwd):
    """command through sh, as a user types it, with that home."""
    return subprocess.run(["sh", "-c", command], cwd=cwd, env=dict(os.environ, HOME=home), capture_output=True,
                          text=True, stdin=subprocess.DEVNULL)


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, folders, names in os.walk(folder) for name in names)


def folders_under(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, folders, names in os.walk(folder) for name in folders)


def tried(what, home, install, uninstall, cwd, wanted, folders_go=False):
    """The install, then the uninstall; with folders_go, the folders the install made go too (the home's
    prefix held none before)."""
    prefix = os.path.join(home, ".local")
    problems = []
    for step, command in (("install", install), ("uninstall", uninstall)):
        done = shell(command, home, cwd)
        if done.returncode != 0:
            problems.append(f"the {step} ({command}) failed with {done.returncode}: {done.stderr.strip()}")
            break
        if step == "install":
            if files_under(prefix) != sorted(wanted):
                problems.append(f"it installed {files_under(prefix)}")
            ran = subprocess.run([os.path.join(prefix, "bin", "longadd")], input=b"2 3\n", capture_output=True,
                                 start_new_session=True, timeout=60)  # no terminal: no key wait
            if ran.returncode != 0 or b"\n     5\n" not in ran.stdout:
                problems.append(f"the installed longadd did not add: {ran.returncode} {ran.stdout!r}")
    if not problems and files_under(prefix):
        problems.append(f"left behind: {files_under(prefix)}")
    if not problems and os.path.isdir(os.path.join(prefix, "share", "doc", "longadd")):
        problems.append("left behind: the folder share/doc/longadd")
    if not problems and folders_go and folders_under(prefix):
        problems.append(f"folders left behind: {folders_under(prefix)}")
    return outcome(f"{what}, into a home with spaces in its path, and uninstalled as the README says", problems)


def main():
    results = []
    machine_tgz = glob.glob(os.path.join(tgz_dir, f"longadd-*-linux-{os.uname().machine}.tar.gz"))
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "a home with spaces")
        os.mkdir(home)
        # The .tar.gz, unpacked in the folder it was downloaded to.
        download = os.path.join(work, "Downloads folder")
        os.mkdir(download)
        for each in machine_tgz:
            shutil.copy(each, download)
        tar = readme_command(r"^tar -xzf ")
        install = readme_command(r"^mkdir -p ~/\.local$") + " && " + \
            re.sub(r"longadd-\S+\.tar\.gz", os.path.basename(machine_tgz[0]), tar) if machine_tgz else ""
        results.append(tried("the .tar.gz unpacked", home, install, readme_command(r"rm bin/longadd"), download,
                             UNPACKED, folders_go=True)
                       if machine_tgz else outcome("the .tar.gz is there", ["no .tar.gz for this machine"]))
        # A build installed with cmake --install, its manifest's lines taken whole by the README's xargs.
        shutil.rmtree(os.path.join(home, ".local"), ignore_errors=True)
        source_dir = os.path.dirname(os.path.abspath(readme_file))
        install = (f"cmake --install {build_dir} --strip --prefix ~/.local >/dev/null")
        uninstall = readme_command(r"xargs .*install_manifest\.txt")
        results.append(tried("a build installed with cmake --install", home, install, uninstall, source_dir,
                             INSTALLED))
    return results


if __name__ == "__main__":
    finish(main())
