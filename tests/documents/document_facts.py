#!/usr/bin/env python3
"""The facts the documents repeat, held to their one source, so that a change made in one place fails here,
naming every place to change with it:

- the sample session in README.md and packaging/windows/README.txt, to the texts of tests/common/dialogue_texts.py
  (and their sum to the numbers);
- the installer's exit codes in README.md (its code marks aside), packaging/windows/README.txt and the top
  comment of NSIS.template.in, to packaging/windows/nsis/exit_codes.txt, and the codes messages.nsh defines;
- the project's address in README.md and CONTRIBUTING.md, to the banner's, LONGADD_HOMEPAGE's default.

    document_facts.py SOURCE_DIR
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

import dialogue_texts
from report import finish, outcome

source_dir = sys.argv[1]
EXIT_CODES_FILE = "packaging/windows/nsis/exit_codes.txt"
EXIT_CODE_PLACES = "README.md, packaging/windows/README.txt and packaging/windows/NSIS.template.in"


def read(name):
    with open(os.path.join(source_dir, name), encoding="utf-8") as file:
        return file.read()


def default_homepage():
    found = re.search(r'^set\(LONGADD_HOMEPAGE "([^"]+)"', read("CMakeLists.txt"), re.MULTILINE)
    return found.group(1) if found else None


def session_lines(homepage, first, second, total):
    """The screen of a session at a terminal, each typed number echoed and ended by Enter, line by line,
    without the spaces a line ends with (which editors take off)."""
    screen = (dialogue_texts.banner(homepage.encode()) + dialogue_texts.FIRST_PROMPT + first + b"\n" +
              dialogue_texts.SECOND_PROMPT + second + b"\n" + dialogue_texts.result_line(total))
    return [line.rstrip() for line in screen.decode().split("\n")][:-1]  # but for the line the cursor ends on


def session_problems(name, text, homepage, expand_tabs):
    """Whether text holds the whole session, exactly; its numbers are taken from the text itself."""
    first = re.search(re.escape(dialogue_texts.FIRST_PROMPT.decode()) + r"(\d+)", text)
    second = re.search(re.escape(dialogue_texts.SECOND_PROMPT.decode()) + r"(\d+)", text)
    if not first or not second:
        return [f"{name} shows no session with the prompts of tests/common/dialogue_texts.py"]
    a, b = first.group(1), second.group(1)
    wanted = session_lines(homepage, a.encode(), b.encode(), str(int(a) + int(b)).zfill(max(len(a), len(b))).encode())
    if expand_tabs:
        wanted = [line.expandtabs(8) for line in wanted]
    lines = [line.rstrip() for line in text.split("\n")]
    if any(lines[at:at + len(wanted)] == wanted for at in range(len(lines))):
        return []
    return [f"{name}'s session is not the dialogue as shown: expected the lines {wanted!r}"]


def sessions():
    homepage = default_homepage()
    readme = read("README.md")
    found = re.search(r"^```text\n(.*?)^```", readme, re.MULTILINE | re.DOTALL)
    problems = session_problems("README.md", found.group(1) if found else "", homepage, False)
    # The Windows README is filled in by the build: its address is a placeholder, its tabs spaces.
    windows = read("packaging/windows/README.txt").replace("@LONGADD_HOMEPAGE@", homepage)
    problems += session_problems("packaging/windows/README.txt", windows, homepage, True)
    if problems:
        problems.append("the dialogue's texts are written in " + dialogue_texts.WRITTEN_IN + ": change them together")
    return outcome("the documents' sample sessions are the dialogue", problems)


def exit_codes():
    """The one list, as (code, words)."""
    return [tuple(line.split(" ", 1)) for line in read(EXIT_CODES_FILE).splitlines()
            if line.strip() and not line.startswith("#")]


def wrapped_list(text, start, first_line, continued):
    """A list of codes whose words go on over lines indented further: as (code, words joined by a space)."""
    rows = []
    for line in text[start:].split("\n"):
        if found := re.fullmatch(first_line, line):
            rows.append([found.group(1), found.group(2)])
        elif rows and (found := re.fullmatch(continued, line)):
            rows[-1][1] += " " + found.group(1)
        elif rows:
            break
    return [tuple(row) for row in rows]


def exit_code_tables():
    wanted = exit_codes()
    readme = [(code, words.replace("`", "")) for code, words in re.findall(r"^\| (\d) \| (.*?) \|$", read("README.md"),
                                                                          re.MULTILINE)]
    windows = read("packaging/windows/README.txt")
    script = read("packaging/windows/NSIS.template.in")
    found = {
        "README.md": readme,
        "packaging/windows/README.txt": wrapped_list(windows, windows.find("Its exit codes:"), r"  (\d)  (.*)", r"     (\S.*)"),
        "packaging/windows/NSIS.template.in": wrapped_list(script, script.find("; Exit codes"), r";   (\d)  (.*)",
                                                   r";      (\S.*)"),
    }
    results = []
    for name, rows in found.items():
        problems = [] if rows == wanted else [
            f"{name} has {rows!r}", f"{EXIT_CODES_FILE} has {wanted!r}",
            f"the exit codes are written in {EXIT_CODES_FILE}, {EXIT_CODE_PLACES}: change them together"]
        results.append(outcome(f"{name} gives the installer's exit codes of {EXIT_CODES_FILE}", problems))
    defined = sorted(int(code) for code in re.findall(r"^!define EXIT_\w+ (\d+)$",
                                                      read("packaging/windows/nsis/messages.nsh"), re.MULTILINE))
    listed = sorted(int(code) for code, words in wanted)
    results.append(outcome("the codes messages.nsh defines are those listed, with 0 and 1 (NSIS's own)",
                           [] if [0, 1] + defined == listed else [f"defined {defined}, listed {listed}"]))
    return results


def addresses():
    homepage = default_homepage()
    problems = [] if homepage else ["CMakeLists.txt gives LONGADD_HOMEPAGE no default"]
    for name in ("README.md", "CONTRIBUTING.md"):
        for address in re.findall(r"https?://[^\s`)>\]]*", read(name)):
            # A time-stamp server is the certificate authority's, named for the example only.
            if homepage and not address.startswith(homepage) and address != "http://timestamp.example":
                problems.append(f"{name} names {address}, not under the banner's {homepage}")
    if homepage and homepage not in read("README.md"):
        problems.append(f"README.md does not name the project's address, {homepage}")
    return outcome("the documents' addresses are the project's, LONGADD_HOMEPAGE's default", problems)


if __name__ == "__main__":
    finish([sessions(), *exit_code_tables(), addresses()])
