#!/usr/bin/env python3
"""Checks each figure in the README's "Figures" against what it measures: the
sizes of the files as shipped, rounded to the KiB as written, and the
instruction counts and ratios of bench/instructions.sh, within the rounding
that the README states. A figure that differs fails, by name, with the
figure it should be.

    readme_figures.py README PACKAGES_ZIP_DIR PACKAGES_TGZ_DIR PACKAGES_DEB_DIR
                      MUSL_PROGRAM MUSL_FLOOR GLIBC_PROGRAM GLIBC_FLOOR DYNAMIC_PROGRAM DYNAMIC_FLOOR
"""
import glob
import io
import os
import re
import subprocess
import sys
import tarfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

from report import finish, outcome

(readme, zip_dir, tgz_dir, deb_dir, musl_program, musl_floor, glibc_program, glibc_floor, dynamic_program,
 dynamic_floor) = sys.argv[1:11]
INSTRUCTIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "instructions.sh")

with open(readme) as file:
    text = file.read()
figures = " ".join(text.split("## Figures", 1)[1].split("\n## ", 1)[0].split())  # one line, spaces folded


def one(pattern, what):
    found = re.search(pattern, figures)
    if not found:
        sys.exit(f"readme_figures.py: the README's Figures no longer say {what}")
    return found.groups()


def only(pattern):
    found = glob.glob(pattern)
    assert len(found) == 1, f"not one file {pattern}: {found}"
    return found[0]


def kib(size):
    return (size + 512) // 1024


# What each size figure names, and how large that file is as shipped. The
# .rpm is made from the .deb's build, into its folder.
zip_file = only(os.path.join(zip_dir, "longadd-*-Windows.zip"))
with zipfile.ZipFile(zip_file) as archive:
    exe_size = next(item.file_size for item in archive.infolist() if item.filename.endswith("/longadd.exe"))
tgz_file = only(os.path.join(tgz_dir, "longadd-*.tar.gz"))
with tarfile.open(tgz_file) as archive:
    static_size = next(item.size for item in archive.getmembers() if item.name.endswith("/bin/longadd"))
deb_file = only(os.path.join(deb_dir, "longadd_*.deb"))
contents = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb_file], capture_output=True, check=True).stdout
with tarfile.open(fileobj=io.BytesIO(contents)) as archive:
    dynamic_size = next(item.size for item in archive.getmembers() if item.name.endswith("usr/bin/longadd"))
sizes = {
    "longadd.exe": exe_size,
    "the installer": os.path.getsize(only(os.path.join(zip_dir, "longadd-*-Windows.exe"))),
    "the .zip": os.path.getsize(zip_file),
    "the .tar.gz": os.path.getsize(tgz_file),
    "the .tar.gz's static longadd": static_size,
    "the .deb": os.path.getsize(deb_file),
    "the .deb's longadd": dynamic_size,
    "the .rpm": os.path.getsize(only(os.path.join(deb_dir, f"longadd-*.{os.uname().machine}.rpm"))),
}
written = one(r"`longadd.exe` (\d+), the installer (\d+), the \.zip (\d+), the \.tar\.gz (\d+) "
              r"\(its static `longadd` (\d+)\), the \.deb (\d+) \(its `longadd` (\d+)\), the \.rpm (\d+)",
              "the sizes")
results = []
for (name, size), figure in zip(sizes.items(), written):
    results.append(outcome(f"the README's size of {name}: {figure} KiB",
                           [] if int(figure) == kib(size) else [f"as shipped it is {kib(size)} KiB ({size} bytes)"]))


def counts(program, floor):
    """longadd's, the floor's and bc's instructions, as instructions.sh counts them."""
    shown = subprocess.run([INSTRUCTIONS, program, floor], capture_output=True, text=True, check=True).stdout
    return [int(number) for number in re.findall(r"^\w+\s+(\d+) instructions", shown, re.MULTILINE)]


def rounded(number, unit):
    return (number + unit // 2) // unit * unit


musl, musl_floor_count, bc = counts(musl_program, musl_floor)
glibc, glibc_floor_count, _ = counts(glibc_program, glibc_floor)
dynamic, dynamic_floor_count, _ = counts(dynamic_program, dynamic_floor)
rows = [("static musl", r"\| static on musl \(the \.tar\.gz\) \| about ([\d,]+) \| ([\d.]+) times \|",
         musl, musl_floor_count, 1000),
        ("static glibc",
         r"\| static on glibc \(not shipped, for comparison\) \| about ([\d,]+) \| ([\d.]+) times \|",
         glibc, glibc_floor_count, 1000),
        ("dynamic", r"\| dynamic and hardened \(the \.deb\) \| about ([\d,]+) \| ([\d.]+) times \|",
         dynamic, dynamic_floor_count, 5000)]
# The static counts repeat exactly. The dynamic ones move by up to 1% from
# run to run, as the README says: a figure holds when it is the rounding of
# a count within 1% of this one, so that a count near a rounding edge does
# not fail one run in two.
for name, pattern, count, floor_count, unit in rows:
    figure, ratio = one(pattern, f"the {name} build's instructions")
    slack = 0.0 if unit == 1000 else 0.01
    problems = []
    low, high = rounded(int(count * (1 - slack)), unit), rounded(int(count * (1 + slack)), unit)
    if not low <= int(figure.replace(",", "")) <= high:
        problems.append(f"measured {count:,}, which is about {rounded(count, unit):,}")
    measured_ratio = count / floor_count
    if not round(measured_ratio * (1 - slack), 2) <= float(ratio) <= round(measured_ratio * (1 + slack), 2):
        problems.append(f"measured {count / floor_count:.2f} times its floor ({count:,} / {floor_count:,})")
    results.append(outcome(f"the README's instructions of the {name} build: about {figure}, {ratio} times its floor",
                           problems))
(figure,) = one(r"\| bc, the same sum \| about ([\d,]+) \|", "bc's instructions")
results.append(outcome(f"the README's instructions of bc: about {figure}",
                       [] if int(figure.replace(",", "")) == rounded(bc, 5000)
                       else [f"measured {bc:,}, which is about {rounded(bc, 5000):,}"]))
finish(results)
