#!/usr/bin/env python3
"""The commands in README.md, CONTRIBUTING.md and packaging/windows/README.txt, as a reader pastes them.

Each code block is taken by its shell: a sh one (or an indented one, or one without a name) must pass
`bash -n`; in a bat one (cmd), a comment stands on a line of its own, as cmd takes `::` and REM only at the
start of a line. No command in the text's own lines is split across two lines of the raw file, as a copy
of one line would lose the rest. Every example run of the installer or of Uninstall.exe uses switches
that the installer's script knows.

    document_commands.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

from report import finish, outcome

source_dir = sys.argv[1]
MARKDOWN = ["README.md", "CONTRIBUTING.md"]
PLAIN_TEXT = ["packaging/windows/README.txt"]
SH_NAMES = {"", "sh", "bash", "console", "shell"}
CMD_NAMES = {"bat", "cmd", "batch"}
# The uninstaller's own: where to uninstall from, which it waits on.
UNINSTALLER_SWITCHES = {"/S", "_?="}


def read(name):
    with open(os.path.join(source_dir, name), encoding="utf-8") as file:
        return file.read()


def installer_switches():
    """The switches the installer's script compares the command line with, as written there."""
    script = read("packaging/windows/nsis/switches.nsh")
    found = set(re.findall(r'^\s*\$\{(?:If|ElseIf|OrIf)\} \$R\d S?[!=]= "(/[A-Za-z]+=?)"', script, re.MULTILINE))
    return found - {"/ELEVATED="}  # given by the installer to its own elevated copy, never by a user


def code_blocks(name):
    """(shell, first line number, text) of each fenced or indented code block, and the prose with the
    blocks blanked out, line for line."""
    blocks, prose, lines = [], [], read(name).split("\n")
    fence = None
    indented = None
    for number, line in enumerate(lines, 1):
        if fence is not None:
            if line.strip().startswith("```"):
                blocks.append(fence)
                fence = None
            else:
                fence[2].append(line)
            prose.append("")
            continue
        if line.strip().startswith("```"):
            fence = (line.strip()[3:].strip().lower(), number + 1, [])
            prose.append("")
            continue
        previous_blank = number == 1 or not lines[number - 2].strip()
        if re.match(r" {4,}\S", line) and not re.match(r"\s*[-*] ", line) and (indented or previous_blank):
            if indented is None:
                indented = ("", number, [])
                blocks.append(indented)
            indented[2].append(line)
            prose.append("")
            continue
        indented = None if line.strip() or indented is None else indented
        prose.append(line)
    return [(shell, number, "\n".join(text) + "\n") for shell, number, text in blocks], "\n".join(prose)


def switches_problems(command, where, known):
    """For a run of the installer or of Uninstall.exe: each switch it is given that it does not know."""
    words = command.split()
    for at, word in enumerate(words):
        program = word.strip('"').lower()
        if re.fullmatch(r".*longadd-[^ ]*-windows\.exe", program):
            allowed = known
        elif program.endswith("uninstall.exe"):
            allowed = UNINSTALLER_SWITCHES
        else:
            continue
        unknown = [switch for switch in words[at + 1:]
                   if switch.startswith(("/", "_?")) and not any(
                       switch == each or (each.endswith("=") and switch.startswith(each)) for each in allowed)]
        return [f"{where}: {' '.join(words[at:])}: switches the program does not know: {' '.join(unknown)}"] \
            if unknown else []
    return []


def checked(name, known):
    results = []
    blocks, prose = code_blocks(name)
    for shell, number, text in blocks:
        where = f"{name}:{number}"
        if shell in SH_NAMES:
            done = subprocess.run(["bash", "-n"], input=text, capture_output=True, text=True)
            results.append(outcome(f"{where}: the sh block parses (bash -n)",
                                   [] if done.returncode == 0 else [done.stderr.strip()]))
        elif shell in CMD_NAMES:
            late = [line for line in text.splitlines()
                    if re.search(r"\S.*?(\s::|\s&\s*::|\bREM\b)", line) and not re.match(r"\s*(::|REM\b)", line,
                                                                                              re.IGNORECASE)]
            results.append(outcome(f"{where}: in the cmd block each comment stands on a line of its own",
                                   [f"a comment after a command, which cmd would pass on: {line}" for line in late]))
            # cmd does not wait for a Windows program: the next line would run beside it.
            unwaited = [line for line in text.splitlines()
                        if re.search(r"(?i)(longadd-\S*-windows\.exe|uninstall\.exe\"?\s+/)", line)
                        and not line.lstrip().startswith(('start "" /wait ', "del ", "if exist "))]
            results.append(outcome(f"{where}: in the cmd block the installer and the uninstaller are waited for",
                                   [f"run without start \"\" /wait: {line}" for line in unwaited]))
        else:
            continue  # a sample session, not a command
        problems = [problem for at, line in enumerate(text.splitlines())
                    for problem in switches_problems(line, f"{name}:{number + at}", known)]
        results.append(outcome(f"{where}: each run of the installer or Uninstall.exe uses switches it knows",
                               problems))
    split = [f"{name}:{prose[:found.start()].count(chr(10)) + 1}: {found.group(1)!r}"
             for found in re.finditer(r"`([^`]+)`", prose) if "\n" in found.group(1)]
    results.append(outcome(f"{name}: no command in its text split across two lines", split))
    spans = [(prose[:found.start()].count("\n") + 1, found.group(1)) for found in re.finditer(r"`([^`\n]+)`", prose)]
    results.append(outcome(f"{name}: each run of the installer or Uninstall.exe in its text uses switches it knows",
                           [problem for number, span in spans
                            for problem in switches_problems(span, f"{name}:{number}", known)]))
    return results


def checked_plain_text(name, known):
    """The plain-text README of the Windows packages: its example lines and its list of switches."""
    text = read(name)
    problems = [problem for number, line in enumerate(text.splitlines(), 1)
                for problem in switches_problems(line.replace("@PROJECT_VERSION@", "1.0.0"), f"{name}:{number}",
                                                 known)]
    listed = set(re.findall(r"^  (/[A-Za-z]+=?)", text, re.MULTILINE))
    if listed != known:
        problems.append(f"its list of switches is {sorted(listed)}, the installer's {sorted(known)}")
    return [outcome(f"{name}: its switches are the installer's", problems)]


if __name__ == "__main__":
    known = installer_switches()
    results = [outcome("the installer's script names its switches", [] if known else ["no switch found"])]
    for name in MARKDOWN:
        results += checked(name, known)
    for name in PLAIN_TEXT:
        results += checked_plain_text(name, known)
    finish(results)
