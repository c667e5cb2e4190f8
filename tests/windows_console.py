#!/usr/bin/env python3
"""Runs longadd.exe at a real Windows console: wine inside tmux.

Under tmux wine gives the program a console whose keys ReadConsoleInputA
reads. The test types two numbers, checks the result line and that the
program then waits, and ends the wait with one key; the exit status must be 0.

    windows_console.py WINE PROGRAM
"""
import os
import shlex
import subprocess
import sys
import tempfile
import time

from report import finish, outcome

WINE, PROGRAM = sys.argv[1], sys.argv[2]
TIMEOUT = 60.0


class Console:
    def __init__(self, work):
        self.socket = f"longadd-test-{os.getpid()}"
        self.status_file = os.path.join(work, "status")
        # Wine's console leaves the terminal's own Ctrl+C signal on, which a Windows console
        # does not have; with SIGINT ignored, Ctrl+C reaches the program only as the console's key.
        command = (f"trap '' INT; {shlex.quote(WINE)} {shlex.quote(PROGRAM)}; "
                   f"echo $? > {shlex.quote(self.status_file)}")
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

    def shows(self, text):  # capture-pane drops trailing spaces
        return self.wait_for(lambda: any(text in line for line in self.screen()))

    def status(self):
        try:
            with open(self.status_file) as file:
                return file.read().strip() or None
        except FileNotFoundError:
            return None

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def run_case(name, key):
    problems = []
    with tempfile.TemporaryDirectory() as work:
        console = Console(work)
        try:
            if not console.shows("enter Long number 1 :"):
                problems.append("no first prompt")
            console.tmux("send-keys", "123", "Enter")
            if not console.shows("enter Long number 2 :"):
                problems.append("no second prompt")
            console.tmux("send-keys", "456", "Enter")
            if not console.wait_for(lambda: "     579" in [line.rstrip() for line in console.screen()]):
                problems.append("no result line '     579': " + repr(console.screen()))
            time.sleep(1.0)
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


CASES = [
    ("a letter ends the wait", "x"),
    ("Enter ends the wait", "Enter"),
    ("an arrow key ends the wait", "Up"),
    ("Ctrl+C is an ordinary key in the wait", "C-c"),
]


if __name__ == "__main__":
    finish([run_case(*case) for case in CASES])
