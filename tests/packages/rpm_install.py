#!/usr/bin/env python3
"""Installs the .rpm into a scratch root with rpm itself, checks what rpm
then knows of it, runs the installed longadd through the whole end-to-end
suite (under the emulator given, for another machine's), and erases it:
nothing of it may be left.

    rpm_install.py [--emulator COMMAND] --homepage-file FILE RPM

The root holds the folders every system has (on an RPM system its
filesystem package owns them), which erasing must leave, and nothing else.
--nodeps: it has no C library installed as a package. The Requires that rpm
found are checked by package_contents.py. Another machine's package is
installed with --ignorearch, as on its own machine.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

from report import finish, outcome

SYSTEM_FOLDERS = ["usr/bin", "usr/share/doc", "usr/share/licenses", "usr/share/man/man1"]
END_TO_END = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program", "end_to_end.py")

arguments = argparse.ArgumentParser()
arguments.add_argument("--emulator", default="")
arguments.add_argument("--homepage-file", required=True)
arguments.add_argument("rpm")
options = arguments.parse_args()


def rpm(root, *words):
    return subprocess.run(["rpm", "--root", root, *words], capture_output=True, text=True, stdin=subprocess.DEVNULL)


def paths_under(root):
    """Every path under root, folders included, but rpm's own database, which installing and erasing rewrite."""
    found = set()
    for top, folders, names in os.walk(root):
        for name in folders + names:
            path = os.path.relpath(os.path.join(top, name), root)
            if not path.startswith(("var/lib/rpm", "usr/lib/sysimage/rpm")):
                found.add(path)
    return found


def failed(step, done):
    return f"{step} failed with {done.returncode}: {(done.stdout + done.stderr).strip()}"


def main():
    results = []
    package = os.path.abspath(options.rpm)
    name = subprocess.run(["rpm", "-qp", "--queryformat", "%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}", package],
                          capture_output=True, text=True, check=True).stdout
    with tempfile.TemporaryDirectory() as root:
        for folder in SYSTEM_FOLDERS:
            os.makedirs(os.path.join(root, folder))
        done = rpm(root, "--initdb")
        before = paths_under(root)
        if done.returncode != 0:
            return [outcome("a scratch root's rpm database made", [failed("rpm --initdb", done)])]
        foreign = [] if name.endswith("." + os.uname().machine) else ["--ignorearch"]
        done = rpm(root, "-i", "--nodeps", *foreign, package)
        problems = [failed("rpm -i", done)] if done.returncode != 0 else []
        if not problems:
            queried = rpm(root, "-q", "longadd")
            if queried.stdout.strip() != name:
                problems.append(f"rpm -q longadd says {(queried.stdout + queried.stderr).strip()!r}, not {name!r}")
            # Each file as the package has it: its digest, size, mode, owner and time.
            verified = rpm(root, "-V", "--nodeps", "longadd")
            if verified.returncode != 0 or verified.stdout.strip():
                problems.append(failed("rpm -V longadd", verified) if verified.returncode else
                                f"rpm -V longadd: {verified.stdout.strip()}")
        results.append(outcome(f"{name} installs into a scratch root, rpm knows it and finds its files intact",
                               problems))
        program = os.path.join(root, "usr", "bin", "longadd")
        if os.path.exists(program):
            ran = subprocess.run([sys.executable, END_TO_END, "--emulator", options.emulator, "--homepage-file",
                                  options.homepage_file, program], capture_output=True, text=True,
                                 stdin=subprocess.DEVNULL)
            tally = ran.stdout.strip().splitlines()[-1:] or [""]
            results.append(outcome(f"the installed longadd passes end to end ({tally[0]})",
                                   [] if ran.returncode == 0 else [ran.stdout + ran.stderr]))
        else:
            results.append(outcome("the installed longadd passes end to end", ["no /usr/bin/longadd in the root"]))
        done = rpm(root, "-e", "longadd")
        left = sorted(paths_under(root) - before)
        problems = ([failed("rpm -e", done)] if done.returncode != 0 else []) + \
                   ([f"left behind: {', '.join(left)}"] if left else [])
        results.append(outcome(f"{name} erased leaves nothing behind", problems))
    return results


if __name__ == "__main__":
    finish(main())
