#!/usr/bin/env python3
"""The skipped cases of a check run, for its closing line: '3 cases skipped: WHY (N), ...'.

They come from two records in the run's folder: skipped.log, where the test scripts write each case they
skip as NAME, a tab and why, and the ctest-*.xml files of ctest's runs, where GoogleTest's skipped cases
are, with GoogleTest's own words for why.

    skipped.py RUN_FOLDER
"""
import collections
import glob
import os
import sys
import xml.etree.ElementTree

folder = sys.argv[1]
reasons = collections.Counter()
log = os.path.join(folder, "skipped.log")
if os.path.exists(log):
    with open(log, encoding="utf-8", errors="replace") as file:
        for line in file:
            if "\t" in line:
                reasons[line.rstrip("\n").split("\t", 1)[1]] += 1
for record in sorted(glob.glob(os.path.join(folder, "ctest-*.xml"))):
    try:
        cases = xml.etree.ElementTree.parse(record).getroot().iter("testcase")
    except xml.etree.ElementTree.ParseError:
        continue  # a run that ended before it wrote its record
    for case in cases:
        if case.find("skipped") is None:
            continue
        output = (case.findtext("system-out") or "").splitlines()
        # GoogleTest writes 'FILE:LINE: Skipped', then the test's own words.
        said = [output[at + 1] for at, line in enumerate(output[:-1]) if line.endswith(": Skipped")]
        reasons[said[0].strip() if said and said[0].strip() else "skipped by ctest"] += 1
total = sum(reasons.values())
if not total:
    print("no case skipped")
else:
    print(f"{total} {'case' if total == 1 else 'cases'} skipped: " +
          ", ".join(f"{why} ({count})" for why, count in sorted(reasons.items(), key=lambda item: -item[1])))
