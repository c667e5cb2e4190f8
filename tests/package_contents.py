#!/usr/bin/env python3
"""Checks that the packages CPack made hold what a user installs, stripped.

    package_contents.py LINUX_PACKAGE_DIR WINDOWS_PACKAGE_DIR
"""
import glob
import os
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from report import finish, outcome

LARGEST_EXE = 64 * 1024
linux_dir, windows_dir = sys.argv[1], sys.argv[2]


def one(pattern):
    found = glob.glob(pattern)
    return found[0] if len(found) == 1 else None


class Package:
    """The files of one package by their path inside it, without the top folder."""

    def __init__(self, pattern, reader):
        path = one(pattern)
        self.files = {} if path is None else reader(path)

    def names(self):
        return set(self.files)


def tar_files(path):
    with tarfile.open(path) as archive:
        return {member.name.lstrip("./").split("/", 1)[-1]: archive.extractfile(member).read()
                for member in archive.getmembers() if member.isfile()}


def zip_files(path):
    with zipfile.ZipFile(path) as archive:
        return {name.split("/", 1)[-1]: archive.read(name) for name in archive.namelist() if not name.endswith("/")}


def deb_files(path):
    with tempfile.TemporaryDirectory() as unpacked:
        subprocess.run(["dpkg-deb", "-x", path, unpacked], check=True)
        files = {}
        for folder, _, names in os.walk(unpacked):
            for name in names:
                full = os.path.join(folder, name)
                if not os.path.islink(full):
                    with open(full, "rb") as file:
                        files[os.path.relpath(full, unpacked)] = file.read()
        return files


def elf_has_symbols(data):
    with tempfile.NamedTemporaryFile() as file:
        file.write(data)
        file.flush()
        sections = subprocess.run(["readelf", "-S", "-W", file.name], capture_output=True, text=True,
                                  check=True).stdout
    return ".symtab" in sections


def pe_symbol_count(data):
    coff = struct.unpack_from("<I", data, 0x3C)[0] + 4  # past the "PE\0\0" signature
    return struct.unpack_from("<I", data, coff + 12)[0]


def holds(name, package, wanted):
    missing = wanted - package.names()
    return outcome(f"{name} holds {', '.join(sorted(wanted))}",
                   [f"missing {', '.join(sorted(missing))}"] if missing else [])


def stripped_elf(name, package, path):
    data = package.files.get(path)
    problems = ["not found"] if data is None else (["it has a symbol table"] if elf_has_symbols(data) else [])
    return outcome(f"{path} in {name} is stripped", problems)


def small_stripped_exe(package):
    data = package.files.get("longadd.exe")
    if data is None:
        problems = ["not found"]
    else:
        problems = ([f"{len(data)} bytes, over {LARGEST_EXE}"] if len(data) > LARGEST_EXE else []) + \
                   ([f"{pe_symbol_count(data)} symbols"] if pe_symbol_count(data) else [])
    return outcome(f"longadd.exe in the .zip is stripped and at most {LARGEST_EXE} bytes", problems)


tgz = Package(os.path.join(linux_dir, "*.tar.gz"), tar_files)
deb = Package(os.path.join(linux_dir, "*.deb"), deb_files)
zip_package = Package(os.path.join(windows_dir, "*.zip"), zip_files)

finish([
    holds("the .tar.gz", tgz, {"bin/longadd", "share/man/man1/longadd.1.gz", "share/doc/longadd/LICENSE",
                               "share/doc/longadd/copyright"}),
    holds("the .deb", deb, {"usr/bin/longadd", "usr/share/man/man1/longadd.1.gz", "usr/share/doc/longadd/copyright",
                            "usr/share/doc/longadd/changelog.gz"}),
    holds("the .zip", zip_package, {"longadd.exe", "README.md", "LICENSE"}),
    stripped_elf("the .tar.gz", tgz, "bin/longadd"),
    stripped_elf("the .deb", deb, "usr/bin/longadd"),
    small_stripped_exe(zip_package),
])
