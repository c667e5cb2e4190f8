#!/usr/bin/env python3
"""Checks that the packages CPack made, and a stripped `cmake --install`, hold
exactly what a user installs, stripped, and nothing that belongs to another
platform: each Linux package is named for the machine it was built for,
says so, and holds a program for that machine.

    package_contents.py [--machine MACHINE] --tgz DIR [--deb DIR] [--rpm DIR] [--zip DIR] [--install TREE]
                        [--readme README.md]

The .rpm is built from the .deb's build: its program and man page must be
the .deb's, byte for byte. With --readme, the lowest C library the README
says each needs must be the one its Depends and Requires name.

MACHINE is the target's, as uname -m names it (x86_64, aarch64, armv7l); by
default this machine's.
"""
import argparse
import functools
import glob
import io
import os
import re
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

from machines import DEBIAN_NAMES, ELF_MACHINES, RPM_NAMES
from report import finish, outcome

LARGEST_EXE = 64 * 1024
LARGEST_STATIC = 64 * 1024  # the .tar.gz's longadd, on musl
PORTABLE_FILES = {"bin/longadd", "share/man/man1/longadd.1.gz", "share/doc/longadd/LICENSE",
                  "share/doc/longadd/NOTICES"}
DEB_FILES = {"usr/bin/longadd", "usr/share/man/man1/longadd.1.gz", "usr/share/doc/longadd/copyright",
             "usr/share/doc/longadd/changelog.gz"}
RPM_FILES = {"usr/bin/longadd", "usr/share/man/man1/longadd.1.gz", "usr/share/doc/longadd/README.md",
             "usr/share/licenses/longadd/LICENSE"}
# What rpm may find that longadd needs: the C library and its loader, and
# rpm's own features of the package format.
RPM_REQUIRES = re.compile(r"(libc\.so\.6|ld-linux-[a-z0-9-]+\.so\.[0-9])(\(\S*\))?(\(64bit\))?|rtld\(GNU_HASH\)|rpmlib\(.*")
WINDOWS_FILES = {"longadd.exe", "README.txt", "LICENSE.txt", "NOTICES.txt"}
# What the notices of each must name, by the Debian package, and a line of
# the licence text each package's copyright file gives.
TGZ_NOTICES = {"musl-dev": b"Permission is hereby granted, free of charge"}
ZIP_NOTICES = {"mingw-w64-x86-64-dev": b"Redistributions in binary form must reproduce the accompanying"}

arguments = argparse.ArgumentParser()
arguments.add_argument("--machine", default=os.uname().machine, choices=sorted(DEBIAN_NAMES))
arguments.add_argument("--tgz", required=True)
for flag in ("--deb", "--rpm", "--zip", "--install", "--readme"):  # a machine with no .deb (ARMv6) has the .tar.gz alone
    arguments.add_argument(flag)
options = arguments.parse_args()
DEB_ARCHITECTURE, ELF_MACHINE = DEBIAN_NAMES[options.machine], ELF_MACHINES[options.machine]


def only(pattern):
    found = glob.glob(pattern)
    return found[0] if len(found) == 1 else None


def tar_files(path):
    with tarfile.open(path) as archive:
        return {member.name.lstrip("./").split("/", 1)[-1]: archive.extractfile(member).read()
                for member in archive.getmembers() if member.isfile()}


def zip_files(path):
    with zipfile.ZipFile(path) as archive:
        return {name.split("/", 1)[-1]: archive.read(name) for name in archive.namelist() if not name.endswith("/")}


def tree_files(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            full = os.path.join(folder, name)
            if not os.path.islink(full):
                with open(full, "rb") as file:
                    files[os.path.relpath(full, root)] = file.read()
    return files


def deb_files(path):
    with tempfile.TemporaryDirectory() as unpacked:
        subprocess.run(["dpkg-deb", "-x", path, unpacked], check=True)
        return tree_files(unpacked)


def rpm_archive(path):
    """An .rpm's files as a tar archive, as rpm2archive writes it."""
    with open(path, "rb") as package:
        data = subprocess.run(["rpm2archive", "-"], stdin=package, capture_output=True, check=True).stdout
    return tarfile.open(fileobj=io.BytesIO(data))


def rpm_files(path):
    with rpm_archive(path) as archive:
        return {member.name.lstrip("./"): archive.extractfile(member).read()
                for member in archive.getmembers() if member.isfile()}


def rpm_query(path, query_format):
    return subprocess.run(["rpm", "-qp", "--queryformat", query_format, path], capture_output=True, text=True,
                          check=True).stdout


class Package:
    """The files of one package by their path inside it, without a top folder."""

    def __init__(self, name, path, reader):
        self.name, self.path = name, path
        self.files = {} if path is None else reader(path)


def holds_exactly(package, wanted):
    found = set(package.files)
    problems = [f"missing {', '.join(sorted(wanted - found))}"] if wanted - found else []
    problems += [f"also holds {', '.join(sorted(found - wanted))}"] if found - wanted else []
    return outcome(f"{package.name} holds {', '.join(sorted(wanted))} and nothing else", problems)


def readelf(data, what):
    """What readelf's option what (-S, -l) shows of the program data."""
    with tempfile.NamedTemporaryFile() as file:
        file.write(data)
        file.flush()
        return subprocess.run(["readelf", what, "-W", file.name], capture_output=True, text=True, check=True).stdout


def elf_sections(data):
    table = readelf(data, "-S")
    return {word for line in table.splitlines() for word in line.split() if word.startswith(".")}


def stripped_elf(package, path):
    data = package.files.get(path)
    if data is None:
        problems = ["not found"]
    else:
        sections = elf_sections(data)
        problems = [f"it has {section}" for section in (".symtab", ".comment") if section in sections]
    return outcome(f"{path} in {package.name} has no symbol table and no compiler comment", problems)


def pe_symbol_count(data):
    coff = struct.unpack_from("<I", data, 0x3C)[0] + 4  # past the "PE\0\0" signature
    return struct.unpack_from("<I", data, coff + 12)[0]


def small_stripped_exe(package):
    data = package.files.get("longadd.exe")
    if data is None:
        problems = ["not found"]
    else:
        problems = ([f"{len(data)} bytes, over {LARGEST_EXE}"] if len(data) > LARGEST_EXE else []) + \
                   ([f"{pe_symbol_count(data)} symbols"] if pe_symbol_count(data) else [])
    return outcome(f"longadd.exe in {package.name} is stripped and at most {LARGEST_EXE} bytes", problems)


def windows_text(package):
    problems = []
    for name in ("README.txt", "LICENSE.txt", "NOTICES.txt"):
        text = package.files.get(name, b"")
        if not text or text.count(b"\n") != text.count(b"\r\n"):
            problems.append(f"{name} is missing or has a line not ended by CR LF")
    return outcome(f"the text files in {package.name} end their lines with CR LF", problems)


def static_on_musl(package, path):
    """Linked static, with musl: no program loader asked for, none of glibc's
    own texts, and no larger than the figure the README gives."""
    data = package.files.get(path)
    if data is None:
        problems = ["not found"]
    else:
        problems = (["it asks for a program loader"] if "INTERP" in readelf(data, "-l") else []) + \
                   (["it holds glibc's texts"] if b"GNU C Library" in data or b"glibc" in data else []) + \
                   ([f"{len(data)} bytes, over {LARGEST_STATIC}"] if len(data) > LARGEST_STATIC else [])
    return outcome(f"{path} in {package.name} is static, without glibc, and at most {LARGEST_STATIC} bytes", problems)


def notices_name(package, path, wanted):
    """The notices name each package that went in, with its licence's text."""
    text = package.files.get(path)
    if text is None:
        return outcome(f"{path} in {package.name} names what went in", ["not found"])
    problems = [f"no {name} with its version" for name in wanted
                if not re.search(rb"^- .*: " + re.escape(name.encode()) + rb" \S+\r?$", text, re.M)]
    problems += [f"no {line.decode()!r}, from {name}'s licence" for name, line in wanted.items() if line not in text]
    return outcome(f"{path} in {package.name} names {', '.join(sorted(wanted))}, with the licences' texts", problems)


def tar_members(path):
    """The entries of an archive, or of a .deb's files, as tarfile sees them."""
    if path.endswith(".rpm"):
        with rpm_archive(path) as archive:
            return archive.getmembers()
    if path.endswith(".deb"):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True, check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as archive:
            return archive.getmembers()
    with tarfile.open(path) as archive:
        return archive.getmembers()


def as_users_unpack_it(package):
    """Every entry owned by root, folders and programs 0755, other files 0644,
    whoever built the package under whatever umask."""
    problems = []
    for member in tar_members(package.path) if package.path else []:
        wanted_mode = 0o755 if member.isdir() or "/bin/" in f"/{member.name}" else 0o644
        if (member.uid, member.gid) != (0, 0) or member.uname not in ("", "root") or \
                member.gname not in ("", "root"):
            problems.append(f"{member.name} is owned by {member.uname or member.uid}:{member.gname or member.gid}")
        if member.mode != wanted_mode:
            problems.append(f"{member.name} has mode {member.mode:o}, not {wanted_mode:o}")
    return outcome(f"every entry of {package.name} is root's, 0755 or 0644", problems or
                   ([] if package.path else ["not found"]))


def named_for_its_platform(package):
    name = os.path.basename(package.path or "")
    return outcome(f"{package.name} is named for Linux on {options.machine}",
                   [] if name.endswith(f"-linux-{options.machine}.tar.gz") else [f"its name is {name!r}"])


@functools.cache
def deb_control():
    done = subprocess.run(["dpkg-deb", "-f", deb.path], capture_output=True, text=True, check=True)
    return dict(line.split(": ", 1) for line in done.stdout.splitlines() if ": " in line)


def deb_for_its_machine():
    """Named and labelled with Debian's name for the machine; its Depends as
    dpkg-shlibdeps found them in the target's own installed C library."""
    if not deb.path:
        return outcome(f"the .deb is for {DEB_ARCHITECTURE}", ["not found"])
    control = deb_control()
    problems = [] if deb.path.endswith(f"_{DEB_ARCHITECTURE}.deb") else [f"its name is {os.path.basename(deb.path)!r}"]
    if control.get("Architecture") != DEB_ARCHITECTURE:
        problems.append(f"its Architecture is {control.get('Architecture')!r}")
    depends = [part.strip() for part in control.get("Depends", "").split(",") if part.strip()]
    if not any(part.startswith("libc6 ") for part in depends):
        problems.append(f"it does not depend on libc6: {depends}")
    problems += [f"it depends on {part!r}" for part in depends
                 if "-cross" in part or ":" in part.split(" ")[0]]
    return outcome(f"the .deb is for {DEB_ARCHITECTURE}: name, Architecture, Depends", problems)


@functools.cache
def rpm_requires():
    """What the .rpm requires, as rpm found it."""
    return rpm_query(rpm_package.path, "[%{REQUIRENAME}\n]").split()


def rpm_for_its_machine():
    """Named and labelled with rpm's name for the machine; its Requires as rpm
    found them in the program: the C library alone."""
    architecture = RPM_NAMES.get(options.machine)
    if not rpm_package.path or not architecture:
        return outcome(f"the .rpm is for {architecture}", ["not found" if architecture else "no .rpm for this machine"])
    name = os.path.basename(rpm_package.path)
    problems = [] if re.fullmatch(rf"longadd-[0-9.]+-1\.{architecture}\.rpm", name) else [f"its name is {name!r}"]
    arch = rpm_query(rpm_package.path, "%{ARCH}")
    if arch != architecture:
        problems.append(f"its Architecture is {arch!r}")
    requires = rpm_requires()
    if not any(need.startswith("libc.so.6(GLIBC_") for need in requires):
        problems.append(f"it does not require the C library's versions: {requires}")
    problems += [f"it requires {need!r}" for need in requires if not RPM_REQUIRES.fullmatch(need)]
    return outcome(f"the .rpm is for {architecture}: name, Architecture, Requires", problems)


def rpm_marks():
    """The licence marked as a licence file, the README and the man page as
    documents, which rpm --excludedocs leaves out; nothing else marked."""
    flags = dict(line.split(" ", 1)[::-1] for line in
                 rpm_query(rpm_package.path, "[%{FILEFLAGS:fflags} %{FILENAMES}\n]").splitlines()
                 if " " in line) if rpm_package.path else {}
    wanted = {"/usr/share/licenses/longadd/LICENSE": "l", "/usr/share/doc/longadd/README.md": "d",
              "/usr/share/man/man1/longadd.1.gz": "d"}
    problems = [f"{path} is marked {flags.get(path, '')!r}, not {wanted.get(path, '')!r}"
                for path in sorted(set(flags) | set(wanted)) if flags.get(path, "") != wanted.get(path, "")]
    return outcome("the .rpm marks its licence as one, its README and man page as documents", problems or
                   ([] if rpm_package.path else ["not found"]))


def same_as_the_debs(paths):
    problems = [f"{path} differs" for path in paths if rpm_package.files.get(path) != deb.files.get(path)]
    return outcome(f"the .rpm's {' and '.join(paths)} are the .deb's, byte for byte", problems)


def glibc_version(text):
    return tuple(int(part) for part in text.split("."))


def lowest_c_library_said():
    """The README's "`libc6 (>= X)`" is the .deb's Depends, and its "The .rpm needs glibc X or later" the
    highest of the C library's versions the .rpm requires."""
    with open(options.readme, encoding="utf-8") as file:
        text = " ".join(file.read().split())
    problems = []
    said = re.search(r"`libc6 \(>= ([0-9.]+)\)`", text)
    if options.deb:
        depends = [part.strip() for part in deb_control().get("Depends", "").split(",")]
        libc = next((part for part in depends if part.startswith("libc6 ")), None)
        if not said or libc != f"libc6 (>= {said.group(1)})":
            problems.append(f"the README says {said.group(0) if said else 'no libc6 version'}; "
                            f"the .deb depends on {libc}")
    said = re.search(r"The \.rpm needs glibc ([0-9.]+) or later", text)
    if options.rpm and rpm_package.path:
        versions = re.findall(r"^libc\.so\.6\(GLIBC_([0-9.]+)\)", "\n".join(rpm_requires()), re.MULTILINE)
        highest = ".".join(map(str, max(map(glibc_version, versions)))) if versions else None
        if not said or said.group(1) != highest:
            problems.append(f"the README says {said.group(0) if said else 'no glibc version for the .rpm'}; "
                            f"the .rpm requires glibc {highest}")
    return outcome("the lowest C library the README names for the .deb and the .rpm is theirs", problems)


def program_for_its_machine(package, path):
    data = package.files.get(path)
    if data is None:
        problems = ["not found"]
    else:
        big_endian = data[5] == 2
        machine = struct.unpack_from(">H" if big_endian else "<H", data, 18)[0]
        problems = [] if data[:4] == b"\x7fELF" and machine == ELF_MACHINE else [f"its ELF machine is {machine}"]
    return outcome(f"{path} in {package.name} is a program for {options.machine}", problems)


tgz = Package("the .tar.gz", only(os.path.join(options.tgz, "*.tar.gz")), tar_files)
results = [
    holds_exactly(tgz, PORTABLE_FILES),
    named_for_its_platform(tgz),
    program_for_its_machine(tgz, "bin/longadd"),
    as_users_unpack_it(tgz),
    stripped_elf(tgz, "bin/longadd"),
    static_on_musl(tgz, "bin/longadd"),
    notices_name(tgz, "share/doc/longadd/NOTICES", TGZ_NOTICES),
]
if options.deb:
    deb = Package("the .deb", only(os.path.join(options.deb, "*.deb")), deb_files)
    results += [
        holds_exactly(deb, DEB_FILES),
        deb_for_its_machine(),
        program_for_its_machine(deb, "usr/bin/longadd"),
        as_users_unpack_it(deb),
        stripped_elf(deb, "usr/bin/longadd"),
    ]
if options.rpm:
    rpm_package = Package("the .rpm", only(os.path.join(options.rpm, "*.rpm")), rpm_files)
    results += [
        holds_exactly(rpm_package, RPM_FILES),
        rpm_for_its_machine(),
        rpm_marks(),
        as_users_unpack_it(rpm_package),
        stripped_elf(rpm_package, "usr/bin/longadd"),
    ]
    if options.deb:
        results.append(same_as_the_debs(["usr/bin/longadd", "usr/share/man/man1/longadd.1.gz"]))
if options.readme:
    results.append(lowest_c_library_said())
if options.install:
    installed = Package("the stripped install", options.install, tree_files)
    results += [holds_exactly(installed, PORTABLE_FILES), stripped_elf(installed, "bin/longadd")]
if options.zip:
    zip_package = Package("the .zip", only(os.path.join(options.zip, "*.zip")), zip_files)
    results += [holds_exactly(zip_package, WINDOWS_FILES), small_stripped_exe(zip_package), windows_text(zip_package),
                notices_name(zip_package, "NOTICES.txt", ZIP_NOTICES)]
finish(results)
