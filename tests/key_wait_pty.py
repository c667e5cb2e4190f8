#!/usr/bin/env python3
"""Runs longadd in a pseudo-terminal of its own, as at a real terminal.

The program gets the terminal as its controlling terminal and as standard
input and output. The test types two numbers, checks that the program then
waits with the terminal in raw mode, ends the wait with one key or a signal,
and checks that the terminal is left exactly as it was, with no byte of the
key left unread.
"""
import fcntl
import os
import resource
import select
import signal
import subprocess
import sys
import termios
import time

from report import finish, outcome

TIMEOUT = 10.0
PROGRAM = sys.argv[1]
HOMEPAGE = sys.argv[2].encode()
FIRST_PROMPT = b"enter Long number 1 : "
SECOND_PROMPT = b" enter Long number 2 : "
RESULT_LINE = b"\r\n     579\r\n\r\n"
# The screen, the terminal's echo of the typed numbers included.
SCREEN = (b"\r\n\t\t\t\t " + HOMEPAGE + b" \r\n\r\n\r\n\r\n " + FIRST_PROMPT + b"123\r\n"
          + SECOND_PROMPT + b"456\r\n" + RESULT_LINE)


class Terminal:
    def __init__(self):
        self.master, self.slave = os.openpty()
        self.mode_before = termios.tcgetattr(self.slave)
        self.screen = b""

    def close(self):
        os.close(self.master)
        os.close(self.slave)

    def start(self):
        def take_terminal():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT must not leave a core file
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        return subprocess.Popen([PROGRAM], stdin=self.slave, stdout=self.slave, stderr=self.slave,
                                start_new_session=True, preexec_fn=take_terminal)

    def type(self, keys):
        os.write(self.master, keys)

    def read_until(self, wanted, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while wanted not in self.screen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                return False
            self.screen += os.read(self.master, 4096)
        return True

    def read_rest(self):
        """Whatever else reaches the screen within a short while."""
        self.read_until(b"never written", timeout=0.3)

    def in_raw_mode(self):
        lflag = termios.tcgetattr(self.slave)[3]
        return not lflag & (termios.ECHO | termios.ICANON | termios.ISIG)

    def wait_for_raw_mode(self):
        deadline = time.monotonic() + TIMEOUT
        while not self.in_raw_mode():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.01)
        return True

    def unread_input(self):
        """What is still queued on the terminal's input, read without waiting."""
        mode = termios.tcgetattr(self.slave)
        peek = list(mode)
        peek[3] &= ~termios.ICANON
        peek[6] = list(mode[6])
        peek[6][termios.VMIN] = 0
        peek[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, peek)
        try:
            return os.read(self.slave, 4096)
        finally:
            termios.tcsetattr(self.slave, termios.TCSANOW, mode)


def wait_exit(process):
    try:
        return process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return "still running"


def run_case(name, typed_ahead, ending, expected_status):
    """Types 123 and 456 (and typed_ahead), then ends the wait with ending:
    bytes to type, or a signal number."""
    terminal = Terminal()
    process = terminal.start()
    problems = []
    try:
        if typed_ahead:
            terminal.type(b"123\r456\r" + typed_ahead)
        elif terminal.read_until(FIRST_PROMPT):
            terminal.type(b"123\r")
            if terminal.read_until(SECOND_PROMPT):
                terminal.type(b"456\r")
        if not terminal.read_until(RESULT_LINE):
            problems.append(f"no result line on the screen: {terminal.screen!r}")
        elif not typed_ahead:
            if terminal.screen != SCREEN:
                problems.append(f"screen {terminal.screen!r}\n  not {SCREEN!r}")
            if not terminal.wait_for_raw_mode():
                problems.append("the terminal never went into raw mode")
            time.sleep(0.2)
            if process.poll() is not None:
                problems.append(f"ended before the key with status {process.returncode}")
            if isinstance(ending, bytes):
                terminal.type(ending)
            else:
                process.send_signal(ending)
        status = wait_exit(process)
        if status != expected_status:
            problems.append(f"status {status}, not {expected_status}")
        mode_after = termios.tcgetattr(terminal.slave)
        if mode_after != terminal.mode_before:
            problems.append(f"terminal mode not restored: {mode_after} != {terminal.mode_before}")
        left = terminal.unread_input()
        if left:
            problems.append(f"bytes of the key left unread: {left!r}")
        terminal.read_rest()
        if not terminal.screen.endswith(RESULT_LINE):  # nothing after the result line, no echo of the key
            problems.append(f"written after the result line: {terminal.screen!r}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        terminal.close()
    return outcome(name, problems)


CASES = [
    ("a letter ends the wait", b"", b"x", 0),
    ("Enter ends the wait", b"", b"\r", 0),
    ("Esc ends the wait", b"", b"\x1b", 0),
    ("an arrow key ends the wait, all of its bytes read", b"", b"\x1b[A", 0),
    ("a function key ends the wait, all of its bytes read", b"", b"\x1b[15~", 0),
    ("F1 sent as ESC O P ends the wait", b"", b"\x1bOP", 0),
    ("a letter beyond ASCII ends the wait, all of its bytes read", b"", "é".encode(), 0),
    ("Ctrl+C is an ordinary key in the wait", b"", b"\x03", 0),
    ("a key typed ahead of the wait is kept and ends it", b"q", None, 0),
    ("SIGTERM during the wait restores the mode", b"", signal.SIGTERM, -signal.SIGTERM),
    ("SIGHUP during the wait restores the mode", b"", signal.SIGHUP, -signal.SIGHUP),
    ("SIGINT during the wait restores the mode", b"", signal.SIGINT, -signal.SIGINT),
    ("SIGQUIT during the wait restores the mode", b"", signal.SIGQUIT, -signal.SIGQUIT),
]


if __name__ == "__main__":
    finish([run_case(*case) for case in CASES])
