#!/usr/bin/env python3
"""Runs longadd in a pseudo-terminal of its own, as at a real terminal.

The program gets the terminal as its controlling terminal and as standard
input and output. The test types two numbers (or one too long), checks that the program then
waits with the terminal in raw mode, ends the wait with one key or a signal,
and checks that the terminal is left exactly as it was, with no byte of the
key left unread.
"""
import dataclasses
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
with open(sys.argv[2], "rb") as homepage_file:  # the banner's address, as the build wrote it
    HOMEPAGE = homepage_file.read().rstrip(b"\n")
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


# The prompt to wait for and what to type at it, for the usual two numbers.
NUMBERS = [(FIRST_PROMPT, b"123\r"), (SECOND_PROMPT, b"456\r")]
LONG_NUMBER = [(FIRST_PROMPT, b"1" * 100 + b"\r")]
REFUSAL_LINE = b"longadd: number 1 is longer than 99 characters\r\n"
LONG_NUMBER_SCREEN = SCREEN.split(FIRST_PROMPT)[0] + FIRST_PROMPT + b"1" * 100 + b"\r\n" + REFUSAL_LINE


@dataclasses.dataclass
class Case:
    name: str
    ending: object  # bytes to type, or a signal to send, during the wait
    status: int
    typed_ahead: bytes = b""  # typed with the numbers in one go, instead of an ending
    dialogue: list = dataclasses.field(default_factory=lambda: NUMBERS)
    screen: bytes = SCREEN
    last_line: bytes = RESULT_LINE  # what the screen ends with, echo of keys typed ahead or not


def run_case(case):
    terminal = Terminal()
    process = terminal.start()
    problems = []
    try:
        if case.typed_ahead:
            terminal.type(b"".join(keys for _, keys in case.dialogue) + case.typed_ahead)
        else:
            for prompt, keys in case.dialogue:
                if terminal.read_until(prompt):
                    terminal.type(keys)
        if not terminal.read_until(case.last_line):
            problems.append(f"the dialogue did not reach its end: {terminal.screen!r}")
        elif not case.typed_ahead:
            if terminal.screen != case.screen:
                problems.append(f"screen {terminal.screen!r}\n  not {case.screen!r}")
            if not terminal.wait_for_raw_mode():
                problems.append("the terminal never went into raw mode")
            time.sleep(0.2)
            if process.poll() is not None:
                problems.append(f"ended before the key with status {process.returncode}")
            if isinstance(case.ending, bytes):
                terminal.type(case.ending)
            else:
                process.send_signal(case.ending)
        status = wait_exit(process)
        if status != case.status:
            problems.append(f"status {status}, not {case.status}")
        mode_after = termios.tcgetattr(terminal.slave)
        if mode_after != terminal.mode_before:
            problems.append(f"terminal mode not restored: {mode_after} != {terminal.mode_before}")
        left = terminal.unread_input()
        if left:
            problems.append(f"bytes of the key left unread: {left!r}")
        terminal.read_rest()
        if not terminal.screen.endswith(case.last_line):  # nothing after the dialogue, no echo of the key
            problems.append(f"written after the dialogue's end: {terminal.screen!r}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        terminal.close()
    return outcome(case.name, problems)


CASES = [
    Case("a letter ends the wait", b"x", 0),
    Case("Enter ends the wait", b"\r", 0),
    Case("Esc ends the wait", b"\x1b", 0),
    Case("an arrow key ends the wait, all of its bytes read", b"\x1b[A", 0),
    Case("a function key ends the wait, all of its bytes read", b"\x1b[15~", 0),
    Case("F1 sent as ESC O P ends the wait", b"\x1bOP", 0),
    Case("a letter beyond ASCII ends the wait, all of its bytes read", "é".encode(), 0),
    Case("Ctrl+C is an ordinary key in the wait", b"\x03", 0),
    Case("a key typed ahead of the wait is kept and ends it", None, 0, typed_ahead=b"q"),
    Case("a refused long number still waits for the key", b"x", 1, dialogue=LONG_NUMBER,
         screen=LONG_NUMBER_SCREEN, last_line=REFUSAL_LINE),
    Case("SIGTERM during the wait restores the mode", signal.SIGTERM, -signal.SIGTERM),
    Case("SIGHUP during the wait restores the mode", signal.SIGHUP, -signal.SIGHUP),
    Case("SIGINT during the wait restores the mode", signal.SIGINT, -signal.SIGINT),
    Case("SIGQUIT during the wait restores the mode", signal.SIGQUIT, -signal.SIGQUIT),
]


if __name__ == "__main__":
    finish([run_case(case) for case in CASES])
