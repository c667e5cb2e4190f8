#!/usr/bin/env python3
"""Checks that the packages CPack made hold what a user installs.

    package_contents.py LINUX_PACKAGE_DIR WINDOWS_PACKAGE_DIR
"""
import glob
import os
import subprocess
import sys
import tarfile
import zipfile

from report import finish, outcome

linux_dir, windows_dir = sys.argv[1], sys.argv[2]


def one(pattern):
    found = glob.glob(pattern)
    return found[0] if len(found) == 1 else None


def names_in(path, lister):
    return set() if path is None else {name.lstrip("./").split("/", 1)[-1] for name in lister(path)}


def deb_names(path):
    listing = subprocess.run(["dpkg-deb", "-c", path], capture_output=True, text=True, check=True).stdout
    return ["x/" + line.split()[-1].lstrip("./") for line in listing.splitlines()]


CASES = [
    ("the .tar.gz", names_in(one(os.path.join(linux_dir, "*.tar.gz")), lambda p: tarfile.open(p).getnames()),
     {"bin/longadd", "share/man/man1/longadd.1"}),
    ("the .deb", names_in(one(os.path.join(linux_dir, "*.deb")), deb_names),
     {"usr/bin/longadd", "usr/share/man/man1/longadd.1"}),
    ("the .zip", names_in(one(os.path.join(windows_dir, "*.zip")), lambda p: zipfile.ZipFile(p).namelist()),
     {"longadd.exe", "README.md"}),
]

finish([outcome(f"{name} holds {', '.join(sorted(wanted))}",
                [f"missing {', '.join(sorted(wanted - names))}"] if wanted - names else [])
        for name, names, wanted in CASES])
