#!/usr/bin/env python3
"""Runs longadd.exe at a real Windows console: wine inside tmux.

Under tmux wine gives the program a console whose keys ReadConsoleInputA
reads. The test types two numbers, checks the result line and that the
program then waits, and ends the wait with one key; the exit status must be 0.
One case runs longadd.exe from a batch file whose next line reads a line of
the same console, to see that a paste during the wait does not reach it.

    windows_console.py WINE PROGRAM HOMEPAGE_FILE
"""
import itertools
import os
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

import dialogue_texts
from report import finish, outcome

WINE, PROGRAM = sys.argv[1], sys.argv[2]
HOMEPAGE = dialogue_texts.read_homepage(sys.argv[3])
# As the console shows them: capture-pane drops the spaces that end a line.
FIRST_PROMPT = dialogue_texts.FIRST_PROMPT.decode().rstrip()
SECOND_PROMPT = dialogue_texts.SECOND_PROMPT.decode().strip()
RESULT = dialogue_texts.RESULT_LEAD.decode().lstrip("\n") + "579"
TIMEOUT = 60.0


def windows_path(path):
    """The path as wine's programs see it: drive Z: is the root of the file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Console:
    # A tmux server of its own for each console: the last one's may still be
    # shutting down when the next starts, and would refuse it on a busy machine.
    started = itertools.count()

    def __init__(self, work, command=None):
        self.socket = f"longadd-test-{os.getpid()}-{next(Console.started)}"
        self.status_file = os.path.join(work, "status")
        # Wine's console leaves the terminal's own Ctrl+C signal on, which a Windows console
        # does not have; with SIGINT ignored, Ctrl+C reaches the program only as the console's key.
        command = (f"trap '' INT; {shlex.quote(WINE)} {command or shlex.quote(PROGRAM)}; "
                   f"echo $? > {shlex.quote(self.status_file)}; sleep {TIMEOUT}")  # the screen stays to be read
        self.tmux("new-session", "-d", "-x", "100", "-y", "30", "sh", "-c", command)

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.socket, *arguments], check=True,
                              capture_output=True, text=True, timeout=TIMEOUT).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p").splitlines()

    def wait_for(self, condition):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.1)
        return False

    def showing(self, text):  # capture-pane drops trailing spaces
        return any(text in line for line in self.screen())

    def shows(self, text):
        return self.wait_for(lambda: self.showing(text))

    def status(self):
        try:
            with open(self.status_file) as file:
                return file.read().strip() or None
        except FileNotFoundError:
            return None

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def type_numbers(console, problems):
    if not console.shows(FIRST_PROMPT):
        problems.append("no first prompt")
    console.tmux("send-keys", "123", "Enter")
    if not console.shows(SECOND_PROMPT):
        problems.append("no second prompt")
    console.tmux("send-keys", "456", "Enter")
    if not console.wait_for(lambda: RESULT in [line.rstrip() for line in console.screen()]):
        problems.append(f"no result line {RESULT!r}: " + repr(console.screen()))
    time.sleep(1.0)


def run_case(name, key):
    problems = []
    with tempfile.TemporaryDirectory() as work:
        console = Console(work)
        try:
            type_numbers(console, problems)
            if console.status() is not None:
                problems.append(f"did not wait for a key: ended with status {console.status()}")
            console.tmux("send-keys", key)
            if not console.wait_for(lambda: console.status() is not None):
                problems.append("the key did not end the wait")
            elif console.status() != "0":
                problems.append(f"status {console.status()}, not 0")
            if problems:
                problems.append("screen: " + repr(console.screen()))
        finally:
            console.close()
    return outcome(name, problems)


def paste_case():
    """A paste ends the wait with its first key; the rest must not reach the next program."""
    name = "a paste during the wait does not reach the next program on the console"
    problems = []
    with tempfile.TemporaryDirectory() as work:
        batch = os.path.join(work, "then_read.bat")
        with open(batch, "w", newline="\r\n") as file:
            file.write(f"@\"{windows_path(PROGRAM)}\"\n@set /p LEFT=next:\n@echo got:[%LEFT%]\n")
        console = Console(work, f"cmd /c {shlex.quote(windows_path(batch))}")
        try:
            type_numbers(console, problems)
            console.tmux("send-keys", "xecho PASTED", "Enter")  # in one go, as a paste arrives
            if not console.shows("next:"):
                problems.append("the batch file's next line never ran")
            time.sleep(1.0)
            if console.showing("got:"):
                problems.append("the rest of the paste reached the next program")
            else:
                console.tmux("send-keys", "typed", "Enter")
                if not console.shows("got:[typed]"):
                    problems.append("the next program did not get what was typed for it")
            if problems:
                problems.append("screen: " + repr(console.screen()))
        finally:
            console.close()
    return outcome(name, problems)


CASES = [
    ("a letter ends the wait", "x"),
    ("Enter ends the wait", "Enter"),
    ("an arrow key ends the wait", "Up"),
    ("Ctrl+C is an ordinary key in the wait", "C-c"),
]


if __name__ == "__main__":
    # Every case waits for this dialogue: one that differs fails here, at once.
    differs = dialogue_texts.piped_run_differs([WINE, PROGRAM], HOMEPAGE)
    if differs:
        finish([outcome("longadd.exe shows the dialogue that the cases wait for", [differs])])
    finish([run_case(*case) for case in CASES] + [paste_case()])
