#!/usr/bin/env python3
"""The machine list, packaging/machines.txt, is the one the rest follow:
each machine's presets are in CMakePresets.json, its static one on musl
and its .deb's on glibc, with the package presets that make its files;
each cross compiler's toolchain file names the list's triplet and qemu;
CONTRIBUTING.md's presets table names each preset.

    machine_list.py SOURCE_DIR
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

from machines import read_machines
from report import finish, outcome

source_dir = sys.argv[1]
machines = read_machines(os.path.join(source_dir, "packaging", "machines.txt"))
with open(os.path.join(source_dir, "CMakePresets.json")) as file:
    presets = json.load(file)
with open(os.path.join(source_dir, "CONTRIBUTING.md")) as file:
    contributing = file.read()
configure = {preset["name"]: preset for preset in presets["configurePresets"]}
packages = {preset["name"]: preset for preset in presets["packagePresets"]}


def inherited(name, key):
    """The preset's value for key, its own or the first of those it inherits."""
    preset = configure.get(name, {})
    if key in preset:
        return preset[key]
    parents = preset.get("inherits", [])
    for parent in [parents] if isinstance(parents, str) else parents:
        value = inherited(parent, key)
        if value is not None:
            return value
    return None


def toolchain(name):
    return os.path.basename(inherited(name, "toolchainFile") or "")


def presets_of(row):
    problems = []
    musl = row["triplet"].replace("-gnu", "-musl") + ".cmake"
    if row["static"] not in configure or toolchain(row["static"]) != musl:
        problems.append(f"no configure preset {row['static']} with the toolchain {musl}")
    tgz = [name for name, preset in packages.items()
           if preset["configurePreset"] == row["static"] and preset["generators"] == ["TGZ"]]
    if not tgz:
        problems.append(f"no package preset making {row['static']}'s .tar.gz")
    if row["deb"] != "-":
        cross = "" if row["qemu"] == "-" else row["triplet"] + ".cmake"  # the host's own compiler, or a cross one
        if row["deb"] not in configure or toolchain(row["deb"]) != cross or \
                inherited(row["deb"], "cacheVariables").get("LONGADD_HARDENED") != "ON":
            problems.append(f"no hardened configure preset {row['deb']} with the toolchain {cross or 'of the host'}")
        rpm = "rpm" + row["deb"][len("deb"):]
        if (row["rpm"] == "yes") != (rpm in packages and packages[rpm]["configurePreset"] == row["deb"]):
            problems.append(f"the package preset {rpm} {'missing' if row['rpm'] == 'yes' else 'there'}")
    return outcome(f"{row['uname']}: its presets in CMakePresets.json", problems)


def toolchain_file_of(row):
    if row["qemu"] == "-":
        return None
    path = os.path.join(source_dir, "cmake", row["triplet"] + ".cmake")
    text = open(path).read() if os.path.exists(path) else ""
    qemu = row["qemu"] + ("" if row["cpu"] == "-" else f" -cpu {row['cpu']}")
    problems = [] if re.search(rf"set\(LONGADD_CROSS_TRIPLET {re.escape(row['triplet'])}\)", text) and \
        re.search(rf"set\(LONGADD_QEMU {re.escape(qemu)}\)", text) else [f"{path} does not set {row['triplet']}, {qemu}"]
    return outcome(f"{row['uname']}: its toolchain file names its triplet and qemu", problems)


def named_in_contributing(row):
    names = [row["static"]] + ([row["deb"]] if row["deb"] != "-" else [])
    table = "\n".join(line for line in contributing.splitlines() if line.startswith("| `"))
    problems = [f"no row for `{name}`" for name in names if f"`{name}`" not in table]
    return outcome(f"{row['uname']}: CONTRIBUTING.md's presets table names {', '.join(names)}", problems)


results = []
for row in machines:
    results += [presets_of(row), named_in_contributing(row)]
    checked = toolchain_file_of(row)
    if checked:
        results.append(checked)
finish(results)
