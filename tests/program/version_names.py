#!/usr/bin/env python3
"""Checks that every package name the sources spell out (the README's downloads, the
commands in CONTRIBUTING, comments) names the version being built, so that a release
that sets a new version leaves no file telling users to fetch the old one.

    version_names.py SOURCE_DIR VERSION
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

from report import finish, outcome

source, version = sys.argv[1], sys.argv[2]
# longadd-VERSION-Windows.exe, longadd_VERSION_amd64.deb, longadd-VERSION-linux-x86_64/ and the like.
PACKAGE_NAME = re.compile(rb"longadd[-_](\d+\.\d+\.\d+)[-_]")
problems = []
for folder, folders, files in os.walk(source):
    folders[:] = [name for name in folders if name not in (".git", "build", "dist")]  # dist: releases made
    for name in files:
        path = os.path.join(folder, name)
        try:
            with open(path, "rb") as file:
                text = file.read()
        except OSError:
            continue
        for number, line in enumerate(text.splitlines(), 1):
            for found in PACKAGE_NAME.finditer(line):
                if found.group(1).decode() != version:
                    problems.append(f"{os.path.relpath(path, source)}:{number} names "
                                    f"{found.group(0).decode()}, not version {version}")
finish([outcome(f"every package name in the sources is of version {version}", problems)])
