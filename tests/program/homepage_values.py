#!/usr/bin/env python3
"""Checks which banner addresses the build takes: any web address, ';' included,
and none holding a quote, a backslash, white space or a control character.
The addresses that Windows' Apps links to are held to the same rule.

    homepage_values.py CMAKE CHECK_HOMEPAGE_SCRIPT
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

from report import finish, outcome

cmake, script = sys.argv[1], sys.argv[2]

# value, whether the build takes it, why
CASES = [
    ("https://example.org/longadd", True, "the default"),
    ("https://example.org/a;b", True, "';' is legal in an address"),
    ("https://example.org/?q=1&r=%20#top", True, "query, escape and fragment"),
    ("https://例え.jp/", True, "letters beyond ASCII"),
    ("https://example.org/?a=??=&b=??(x??)", True, "'??=' and '??(' are legal in a query, not C trigraphs"),
    ('https://example.org/"x', False, "a quote would end the C string"),
    ("https://example.org/\\x", False, "a backslash would start an escape"),
    ("https://example.org/a b", False, "a space"),
    ("https://example.org/a\tb", False, "a tab"),
    ("https://example.org/\n", False, "a newline"),
    ("https://example.org/\x01", False, "a control character"),
    ("https://example.org/\x7f", False, "DEL"),
]

results = []
for value, taken, why in CASES:
    done = subprocess.run([cmake, f"-DLONGADD_HOMEPAGE={value}", "-P", script], capture_output=True, text=True)
    problems = []
    if (done.returncode == 0) != taken:
        problems.append(f"status {done.returncode}: {done.stderr.strip()}")
    elif not taken and "LONGADD_HOMEPAGE" not in done.stderr:
        problems.append(f"the message does not name the variable: {done.stderr.strip()}")
    results.append(outcome(f"{'taken' if taken else 'refused'}: {why}", problems))
# They go into the installer's quoted strings as the banner's goes into C's.
for name in ("LONGADD_HELP_LINK", "LONGADD_UPDATE_LINK"):
    for value, taken in (("https://example.org/help?a=1;b", True), ('https://example.org/"x', False)):
        done = subprocess.run([cmake, f"-D{name}={value}", "-P", script], capture_output=True, text=True)
        problems = []
        if (done.returncode == 0) != taken or (not taken and name not in done.stderr):
            problems.append(f"status {done.returncode}: {done.stderr.strip()}")
        results.append(outcome(f"{name} {value!r}: {'taken' if taken else 'refused, named'}", problems))
finish(results)
