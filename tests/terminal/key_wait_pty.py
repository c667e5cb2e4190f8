#!/usr/bin/env python3
"""Runs longadd in a pseudo-terminal of its own, as a job of an interactive shell.

job_shell.py plays the shell: the terminal is its controlling terminal, and
longadd runs in a process group of its own, in the foreground or in the
background. The test types two numbers (or one too long), checks that the
program then waits with the terminal in raw mode, ends the wait with keys, a
signal or a stop and a continue, and checks that the terminal is left in the
mode it should have, with no byte left unread and nothing echoed.

    key_wait_pty.py PROGRAM HOMEPAGE_FILE
"""
import concurrent.futures
import dataclasses
import fcntl
import functools
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

import dialogue_texts
import polling
from job_control import slowed
from report import finish, outcome, skip

TIMEOUT = 10.0
PROGRAM = sys.argv[1]
HOMEPAGE = dialogue_texts.read_homepage(sys.argv[2])  # the banner's address, as the build wrote it
JOB_SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")
FIRST_PROMPT = dialogue_texts.FIRST_PROMPT
SECOND_PROMPT = dialogue_texts.SECOND_PROMPT
RESULT_LINE = dialogue_texts.on_a_terminal(dialogue_texts.result_line(b"579"))
# The screen, the terminal's echo of the typed numbers included.
SCREEN = dialogue_texts.on_a_terminal(dialogue_texts.banner(HOMEPAGE) + FIRST_PROMPT + b"123\n" + SECOND_PROMPT
                                      + b"456\n" + dialogue_texts.result_line(b"579"))


wait_until = functools.partial(polling.wait_until, timeout=TIMEOUT)


# Linux's ioctl that locks bits of a terminal's mode, so that a mode change
# leaves them as they are, as some drivers do with bits of their own.
TIOCSLCKTRMIOS = 0x5457
RAW_BITS = termios.ECHO | termios.ICANON | termios.ISIG


class Terminal:
    def __init__(self, locked_lflag=0):
        self.master, self.slave = os.openpty()
        if locked_lflag:
            # The kernel's struct termios: four flag words, the line discipline, 19 control characters.
            fcntl.ioctl(self.slave, TIOCSLCKTRMIOS, struct.pack("4IB19s", 0, 0, 0, locked_lflag, 0, bytes(19)))
        self.raw_bits = RAW_BITS & ~locked_lflag
        self.mode_before = termios.tcgetattr(self.slave)
        self.screen = b""

    def close(self):
        os.close(self.master)
        os.close(self.slave)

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

    def mode(self):
        return termios.tcgetattr(self.slave)

    def in_raw_mode(self):
        return not self.mode()[3] & self.raw_bits

    def unread_input(self):
        """What is still queued on the terminal's input, read without waiting."""
        mode = self.mode()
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


class Job:
    """longadd started by job_shell.py on the terminal."""

    def __init__(self, terminal, background_input=None, ignored=(), slowed_us=0, command=(PROGRAM,)):
        options = (["--background", background_input] if background_input is not None else []) + \
                  [argument for name in ignored for argument in ("--ignore", name)]
        command = slowed(list(command), slowed_us) if slowed_us else list(command)
        self.shell = subprocess.Popen([sys.executable, JOB_SHELL, "--tty", str(terminal.slave), *options, *command],
                                      stdout=subprocess.PIPE, pass_fds=[terminal.slave], start_new_session=True)
        self.pid = int(self.shell.stdout.readline())

    def state(self):
        try:
            with open(f"/proc/{self.pid}/stat") as stat:
                return stat.read().rsplit(")", 1)[1].split()[0]
        except (FileNotFoundError, ProcessLookupError):
            return "gone"

    def stopped(self):
        return wait_until(lambda: self.state() == "T")

    def running(self):
        return self.state() not in ("T", "Z", "gone")

    def signal(self, number):
        os.killpg(self.pid, number)

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            user, system = stat.read().rsplit(")", 1)[1].split()[11:13]
        return (int(user) + int(system)) / os.sysconf("SC_CLK_TCK")

    def terminal_group(self):
        """The terminal's foreground process group, as the job sees it."""
        with open(f"/proc/{self.pid}/stat") as stat:
            return int(stat.read().rsplit(")", 1)[1].split()[5])

    def shell_takes_terminal(self):
        self.shell.send_signal(signal.SIGUSR1)
        return wait_until(lambda: self.terminal_group() == self.shell.pid)

    def shell_gives_terminal(self):
        """fg: the job's group made foreground, then continued."""
        self.shell.send_signal(signal.SIGUSR2)
        if not wait_until(lambda: self.terminal_group() == self.pid):
            return False
        self.signal(signal.SIGCONT)
        return True

    def wait_exit(self):
        try:
            self.shell.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.kill()
            return "still running"
        line = self.shell.stdout.readline()
        return int(line) if line else "no status"

    def kill(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.shell.kill()
        self.shell.wait()

    def close(self):
        if self.shell.poll() is None:
            self.kill()
        self.shell.stdout.close()


def shell_mode(terminal):
    """The mode a shell might put back while a job is stopped: not the one from before."""
    mode = terminal.mode_before[:]
    mode[3] ^= termios.ECHOCTL
    return mode


# During the wait: each stop by the signal gives the terminal back; each SIGCONT takes it again.
def stop_and_continue(terminal, job, number=signal.SIGTSTP, times=1):
    problems = []
    name = signal.Signals(number).name
    for time_round in range(1, times + 1):
        job.signal(number)
        if not job.stopped():
            return problems + [f"{name} number {time_round} did not stop it"]
        if terminal.mode() != terminal.mode_before:
            problems.append(f"stopped by {name} number {time_round} with the terminal not given back")
        job.signal(signal.SIGCONT)
        if not wait_until(terminal.in_raw_mode):
            problems.append(f"raw mode not set again after {name} number {time_round}")
    terminal.type(b"x")
    return problems


def stopped_twice(number):
    name = signal.Signals(number).name
    return Case(f"stopped twice by {name}: each stop gives the terminal back, each continue takes it again",
                functools.partial(stop_and_continue, number=number, times=2), 0)


# During the wait: SIGSTOP cannot be caught; the shell puts its own mode back
# while the job is stopped, and that mode is the one to give back after SIGCONT.
def uncatchable_stop(terminal, job):
    job.signal(signal.SIGSTOP)
    if not job.stopped():
        return ["SIGSTOP did not stop it"]
    termios.tcsetattr(terminal.slave, termios.TCSANOW, shell_mode(terminal))
    job.signal(signal.SIGCONT)
    if not wait_until(terminal.in_raw_mode):
        return ["raw mode not set again after SIGCONT"]
    time.sleep(0.1)
    terminal.type(b"x")
    return []


# SIGSTOP, then the shell takes the terminal; a shell such as dash leaves the
# mode as it is (raw), bash puts its own back. What went wrong, if anything.
def stopped_with_the_shell_holding(terminal, job, shell_sets_mode):
    job.signal(signal.SIGSTOP)
    if not job.stopped():
        return ["SIGSTOP did not stop it"]
    if not job.shell_takes_terminal():
        return ["the shell could not take the terminal"]
    if shell_sets_mode:
        termios.tcsetattr(terminal.slave, termios.TCSANOW, shell_mode(terminal))
    return []


# The shell holding the terminal after SIGSTOP, then bg: the job stops for the
# terminal without touching it; after fg a key ends the wait.
def stopped_then_bg_and_fg(terminal, job, shell_sets_mode):
    problems = stopped_with_the_shell_holding(terminal, job, shell_sets_mode)
    if problems:
        return problems
    mode_while_away = terminal.mode()
    job.signal(signal.SIGCONT)  # bg
    problems = [] if job.stopped() else [f"in the background it did not stop for the terminal: {job.state()}"]
    if terminal.mode() != mode_while_away:
        problems.append("the terminal was changed from the background")
    if not job.shell_gives_terminal() or not wait_until(terminal.in_raw_mode):
        return problems + ["after fg raw mode was not set"]
    time.sleep(0.1)
    terminal.type(b"x")
    return problems


# SIGSTOP, then the shell takes the terminal, puts its mode back and the user
# types a line of his own; `kill %1` (SIGTERM, SIGCONT) must leave both alone.
TYPED_AT_THE_SHELL = b"echo TYPED"


def killed_while_the_shell_types(terminal, job):
    problems = stopped_with_the_shell_holding(terminal, job, shell_sets_mode=True)
    if problems:
        return problems
    terminal.type(TYPED_AT_THE_SHELL)
    time.sleep(0.1)
    job.signal(signal.SIGTERM)
    job.signal(signal.SIGCONT)
    return []


# The shell is killed (kill -9) during the wait: the kernel ends longadd by
# SIGHUP, and the session no longer has its terminal when the handler runs.
def shell_killed(terminal, job):
    job.shell.kill()
    if not wait_until(lambda: job.state() in ("Z", "gone")):
        return [f"still there after its shell was killed: {job.state()}"]
    return []


# On a terminal whose driver keeps ECHO on, raw mode is never taken exactly;
# the wait must still block, before the key and after it.
def on_a_terminal_keeping_a_bit(terminal, job):
    problems = []
    before = job.cpu_seconds()
    time.sleep(0.5)
    if job.cpu_seconds() - before > 0.1:
        problems.append(f"busy before the key: {job.cpu_seconds() - before:.2f} s of CPU in 0.5 s")
    terminal.type(b"x")
    if not wait_until(lambda: not job.running(), timeout=2):
        before = job.cpu_seconds()
        time.sleep(0.5)
        problems.append(f"the key did not end the wait: {job.cpu_seconds() - before:.2f} s of CPU in 0.5 s")
    return problems


# During the wait: an ignored SIGHUP does not end it; a key does.
def ignored_hangup(terminal, job):
    job.signal(signal.SIGHUP)
    time.sleep(0.3)
    problems = [] if job.running() else [f"SIGHUP ended it: {job.state()}"]
    terminal.type(b"x")
    return problems


# What follows the key, how the wait drops it: it reads on until the input
# pauses for its quiet window (30 ms) or for at most a second, and gives the
# terminal back with TCSAFLUSH, which drops what is still queued then.
DRAIN_LIMIT = 1.0


# A paste that arrives in pieces, each well within the quiet window, goes
# whole, even when it keeps coming for a good while (within the time limit).
def paste_in_pieces(terminal, job, seconds=0.0):
    terminal.type(b"x")
    pieces = [b"echo ", b"PIECES", b"-RAN", b"\r", b"echo ", b"MORE\r"]
    ending = time.monotonic() + seconds
    while pieces or time.monotonic() < ending:
        time.sleep(0.005)
        terminal.type(pieces.pop(0) if pieces else b"m")
    return []


# Typed after the key and after a pause well past the quiet window: the wait
# has ended by then, and the line is the shell's.
TYPED_AFTER = b"echo AFTER\r"


def typed_after_a_pause(terminal, job):
    terminal.type(b"x")
    time.sleep(0.3)
    terminal.type(TYPED_AFTER)
    return []


# Input that never pauses ends the wait by the time limit, and what is queued
# when the mode is given back goes with it. longadd runs slowed down (every
# system call late by SLOWED_US), so that input arriving between its last
# read and the give-back is still queued then.
SLOWED_US = 20000


def input_that_never_pauses(terminal, job):
    typing = threading.Event()
    typing.set()
    typed_after = []  # bytes that went in after the terminal was given back

    def keep_typing():
        while typing.is_set():
            given_back = not terminal.in_raw_mode()
            terminal.type(b"a")
            if given_back:
                typed_after.append(1)
                typing.clear()
            time.sleep(0.002)

    typist = threading.Thread(target=keep_typing)
    terminal.type(b"x")
    started = time.monotonic()
    typist.start()
    ended = wait_until(lambda: not terminal.in_raw_mode(), timeout=5 * DRAIN_LIMIT)
    took = time.monotonic() - started
    typing.clear()
    typist.join()
    problems = [] if ended and took < 3 * DRAIN_LIMIT else [f"still reading {took:.1f} s after the key"]
    left = terminal.unread_input()
    if len(left) > len(typed_after) + 2:  # and what was typed while the test saw the change
        problems.append(f"{len(left)} bytes queued at the give-back were left for the shell")
    return problems


# Typed while stopped by SIGSTOP (the terminal still raw), then continued,
# perhaps with a signal that ends it: the first byte is the key, or the
# signal's handler gives the mode back; either way what is queued is dropped.
def queued_while_stopped(terminal, job, signals=()):
    job.signal(signal.SIGSTOP)
    if not job.stopped():
        return ["SIGSTOP did not stop it"]
    terminal.type(b"echo QUEUED-RAN\r")
    time.sleep(0.1)
    for number in signals:
        job.signal(number)
    job.signal(signal.SIGCONT)
    return []


# Typed, and at once stopped by SIGTSTP, longadd slowed down so that the stop
# comes before it has read everything: the stop's give-back drops the rest
# then, not only the end. Ended by kill %1, pending until the stop handler
# has returned. (Under strace every
# delayed call shows as a stop in /proc, so the give-back is what is awaited.)
def queued_at_a_stop(terminal, job):
    terminal.type(b"echo QUEUED-RAN\r")
    job.signal(signal.SIGTSTP)
    if not wait_until(lambda: terminal.mode() == terminal.mode_before):
        return ["SIGTSTP did not give the terminal back"]
    time.sleep(0.1)
    problems = []
    left = terminal.unread_input()
    if left:
        problems.append(f"left for the shell at the stop: {left!r}")
    job.signal(signal.SIGTERM)
    job.signal(signal.SIGCONT)
    return problems


# The prompt to wait for and what to type at it, for the usual two numbers.
NUMBERS = [(FIRST_PROMPT, b"123\r"), (SECOND_PROMPT, b"456\r")]
LONG_NUMBER = [(FIRST_PROMPT, b"1" * 100 + b"\r")]
REFUSAL_LINE = b"longadd: number 1 is longer than 99 characters\r\n"
# "1 2" piped in: no echo on the screen.
PIPED_RESULT_LINE = b"\r\n     3\r\n\r\n"
PIPED_SCREEN = SCREEN.split(FIRST_PROMPT)[0] + FIRST_PROMPT + SECOND_PROMPT + PIPED_RESULT_LINE
LONG_NUMBER_SCREEN = SCREEN.split(FIRST_PROMPT)[0] + FIRST_PROMPT + b"1" * 100 + b"\r\n" + REFUSAL_LINE


@dataclasses.dataclass
class Case:
    name: str
    ending: object  # during the wait: bytes to type, a signal to send, or a function(terminal, job)
    status: int
    typed_ahead: bytes = b""  # typed with the numbers in one go, instead of an ending
    dialogue: list = dataclasses.field(default_factory=lambda: NUMBERS)
    screen: bytes = SCREEN
    last_line: bytes = RESULT_LINE  # what the screen ends with, echo of keys typed ahead or not
    ignored: tuple = ()  # signals ignored from the start
    mode_after: object = None  # a function(terminal) giving the mode expected at the end; the one from before
    typed_on: bool = False  # the ending types on after the end, so its echo is on the screen
    slowed_us: int = 0  # run under strace, every system call delayed by this long
    left_for_shell: bytes = b""  # what the terminal's input holds at the end
    command: tuple = (PROGRAM,)  # how the job is started
    locked_lflag: int = 0  # local mode bits the terminal's driver keeps as they are
    # Its typing must keep pace with the quiet window (30 ms): run alone, not
    # beside other cases whose threads would hold it up on a busy machine.
    alone: bool = False


def run_case(case):
    terminal = Terminal(case.locked_lflag)
    job = Job(terminal, ignored=case.ignored, slowed_us=case.slowed_us, command=case.command)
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
            if not wait_until(terminal.in_raw_mode):
                problems.append("the terminal never went into raw mode")
            time.sleep(0.2)
            if not job.running():
                problems.append(f"ended before the key: {job.state()}")
            elif isinstance(case.ending, bytes):
                terminal.type(case.ending)
            elif callable(case.ending):
                problems += case.ending(terminal, job)
            else:
                job.signal(case.ending)
        status = job.wait_exit()
        if status != case.status:
            problems.append(f"status {status}, not {case.status}")
        mode_wanted = case.mode_after(terminal) if case.mode_after else terminal.mode_before
        if terminal.mode() != mode_wanted:
            problems.append(f"terminal mode {terminal.mode()}\n  not {mode_wanted}")
        left = terminal.unread_input()
        if left != case.left_for_shell:
            problems.append(f"bytes left for the shell: {left!r}, not {case.left_for_shell!r}")
        terminal.read_rest()
        if not case.typed_on and not terminal.screen.endswith(case.last_line):  # nothing after the dialogue, no echo of the key
            problems.append(f"written after the dialogue's end: {terminal.screen!r}")
    finally:
        job.close()
        terminal.close()
    return outcome(case.name, problems)


def background_case(name, ignored=(), stops=True):
    """`echo 1 2 | longadd >/dev/null &`: stopped at the wait without touching the
    terminal, then ended by a shell's `kill %1`, which sends SIGTERM and SIGCONT.
    With SIGTTOU ignored nothing can stop it for the terminal: it ends at once."""
    terminal = Terminal()
    job = Job(terminal, background_input="1 2\n", ignored=ignored)
    problems = []
    try:
        if stops:
            if not job.stopped():
                problems.append(f"not stopped for the terminal: {job.state()}")
            if terminal.mode() != terminal.mode_before:
                problems.append("the terminal was changed from the background")
            job.signal(signal.SIGTERM)
            job.signal(signal.SIGCONT)
        status = job.wait_exit()
        wanted = -signal.SIGTERM if stops else 0
        if status != wanted:
            problems.append(f"status {status}, not {wanted}")
        if terminal.mode() != terminal.mode_before:
            problems.append("terminal mode changed")
        left = terminal.unread_input()
        if left:
            problems.append(f"bytes left for the shell: {left!r}")
    finally:
        job.close()
        terminal.close()
    return outcome(name, problems)


BACKGROUND_CASES = [
    ("in the background: stopped with the terminal untouched, ended by kill", (), True),
    ("in the background with SIGTTOU ignored: no wait, the terminal untouched", ("TTOU",), False),
]


# Every signal the C library lets a program catch ends the process by default,
# except these: they cannot be caught, they stop or continue it, or they are
# ignored by default.
NOT_ENDING = {signal.SIGKILL, signal.SIGSTOP, signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGCONT,
              signal.SIGCHLD, signal.SIGURG, signal.SIGWINCH}


def signal_case(number):
    name = signal.Signals(number).name if number in signal.Signals._value2member_map_ else f"signal {number}"
    return Case(f"{name} during the wait gives the terminal back and ends it", number, -number)


def leftover_case(what, keys):
    return Case(f"{what}: one key ends the wait, nothing reaches the shell", keys, 0)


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
    leftover_case("Alt with a letter beyond ASCII", "\x1bé".encode()),
    leftover_case("Shift+F1 as ESC O 2 P", b"\x1bO2P"),
    leftover_case("Alt+Up as ESC ESC [ A", b"\x1b\x1b[A"),
    leftover_case("a flag, two code points", "🇫🇷".encode()),
    leftover_case("e and a combining accent", "e\u0301".encode()),
    leftover_case("a paste", b"xecho PASTED-RAN\r"),
    leftover_case("a bracketed paste", b"\x1b[200~echo PASTED-RAN\r\x1b[201~"),
    Case("a paste arriving in pieces within the quiet window is dropped whole", paste_in_pieces, 0, alone=True),
    Case("a paste that keeps coming for half a second after the key is dropped whole",
         functools.partial(paste_in_pieces, seconds=0.5), 0, alone=True),
    Case("a line typed after a pause longer than the quiet window reaches the shell", typed_after_a_pause, 0,
         typed_on=True, left_for_shell=TYPED_AFTER.replace(b"\r", b"\n"), alone=True),
    Case("input that never pauses: the wait ends at its time limit, dropping what is queued", input_that_never_pauses,
         0, typed_on=True, slowed_us=SLOWED_US, alone=True),
    Case("ended by a signal with input queued: the mode given back, the input dropped",
         functools.partial(queued_while_stopped, signals=(signal.SIGTERM,)), -signal.SIGTERM),
    Case("keys queued while stopped by SIGSTOP: the first ends the wait when continued, the rest is dropped",
         queued_while_stopped, 0),
    Case("keys queued when stopped by SIGTSTP are dropped at the stop", queued_at_a_stop, -signal.SIGTERM,
         slowed_us=3000),
    Case("Ctrl+Z: stopped with the terminal given back, raw again when continued", stop_and_continue, 0),
    *[stopped_twice(number) for number in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU)],
    Case("SIGSTOP, a shell that leaves the mode raw, bg, fg, a key: the mode from before is given back",
         functools.partial(stopped_then_bg_and_fg, shell_sets_mode=False), 0),
    Case("SIGSTOP, a shell that puts its mode back, bg, fg, a key: the shell's mode is given back",
         functools.partial(stopped_then_bg_and_fg, shell_sets_mode=True), 0, mode_after=shell_mode),
    Case("SIGSTOP, the shell takes the terminal and types, kill %1: the shell's mode and line are left alone",
         killed_while_the_shell_types, -signal.SIGTERM, mode_after=shell_mode, typed_on=True,
         left_for_shell=TYPED_AT_THE_SHELL),
    Case("its shell killed during the wait: the kernel's SIGHUP ends it, the mode given back", shell_killed,
         "no status"),
    Case("a driver that keeps ECHO on: no busy loop before or after the key, the mode given back",
         on_a_terminal_keeping_a_bit, 0, locked_lflag=termios.ECHO, typed_on=True),
    Case("five descriptors at most, too few for the wake pipe: it still waits, stops and continues",
         stop_and_continue, 0, command=("sh", "-c", 'ulimit -n 5; exec "$0"', PROGRAM)),
    Case("not leading its process group (sh -c 'echo 1 2 | longadd'): it waits and gives back", b"x", 0,
         command=("sh", "-c", 'echo 1 2 | "$0"', PROGRAM), dialogue=[], screen=PIPED_SCREEN,
         last_line=PIPED_RESULT_LINE),
    Case("SIGSTOP, the shell's mode put back, SIGCONT: that mode is given back at the end", uncatchable_stop, 0,
         mode_after=shell_mode),
    Case("SIGHUP ignored from the start, as under nohup, stays ignored", ignored_hangup, 0, ignored=("HUP",)),
] + [signal_case(number) for number in sorted(signal.valid_signals() - NOT_ENDING)]


if __name__ == "__main__":
    # Every case waits for this dialogue: one that differs fails here, at once.
    differs = dialogue_texts.piped_run_differs([PROGRAM], HOMEPAGE)
    if differs:
        finish([outcome("longadd shows the dialogue that the cases wait for", [differs])])
    # Locking a terminal's mode bits takes root (CAP_SYS_ADMIN).
    skipped = [case for case in CASES if case.locked_lflag and os.geteuid() != 0]
    for case in skipped:
        skip(case.name, "locking a terminal's mode bits needs root")
    # The cases are independent, each on a terminal of its own; run side by
    # side, but for those whose typing must keep pace.
    run = [case for case in CASES if case not in skipped]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(run_case, [case for case in run if not case.alone]))
    results += [run_case(case) for case in run if case.alone]
    finish(results + [background_case(*row) for row in BACKGROUND_CASES], skipped=len(skipped))
