#!/usr/bin/env python3
"""What the key-wait cases of key_wait_pty.py stand on: the arguments, the pseudo-terminal and the mode
comparison, the job that job_shell.py starts and the shell it plays, the screens expected, and the running
of one case (a row of the table) or of a background case, each with its time limits.

Parses key_wait_pty.py's arguments when imported.
"""
import argparse
import contextlib
import dataclasses
import fcntl
import functools
import os
import re
import resource
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

import dialogue_texts
import polling
from job_control import asan_options_without_leak_check, slowed
import held_calls
from report import outcome

TIMEOUT = 10.0
# The wait stops dropping input at a pause of 30 ms. A row that types
# without pausing holds only when its own typing kept within that; on a
# machine too busy to let it, the try proves nothing and is run again.
PACE_MS = 25
PACE_TRIES = 10
ARGUMENTS = argparse.ArgumentParser()
ARGUMENTS.add_argument("--emulator", default="", help="command that runs the program, e.g. qemu-aarch64-static")
ARGUMENTS.add_argument("--c-library", choices=("glibc", "musl"), default="glibc",
                       help="the C library the program is linked with, which keeps some signals for itself")
ARGUMENTS.add_argument("program")
ARGUMENTS.add_argument("homepage_file", help="the banner's address, as the build wrote it")
ARGUMENTS.add_argument("name_parts", nargs="*", help="run only the cases whose names hold one of these")
JOB_SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")
FIRST_PROMPT = dialogue_texts.FIRST_PROMPT
SECOND_PROMPT = dialogue_texts.SECOND_PROMPT
RESULT_LINE = dialogue_texts.on_a_terminal(dialogue_texts.result_line(b"579"))
# The prompt to wait for and what to type at it, for the usual two numbers.
NUMBERS = [(FIRST_PROMPT, b"123\r"), (SECOND_PROMPT, b"456\r")]
LONG_NUMBER = [(FIRST_PROMPT, b"1" * 100 + b"\r")]
REFUSAL_LINE = b"longadd: number 1 is longer than 99 characters\r\n"
PIPED_RESULT_LINE = b"\r\n     3\r\n\r\n"

# What the runner's command line says, set by configure(): nothing of it is
# read when this file is imported.
EMULATOR = C_LIBRARY = UNDER_QEMU = LONGADD = HOMEPAGE = NAME_PARTS = None
SCREEN = PIPED_INTO_LONGADD = PIPED_SCREEN = LONG_NUMBER_SCREEN = None


def configure(args):
    """Takes the runner's arguments, as ARGUMENTS parses them: the program,
    how it is started, and what its screen shows."""
    global EMULATOR, C_LIBRARY, UNDER_QEMU, LONGADD, HOMEPAGE, NAME_PARTS
    global SCREEN, PIPED_INTO_LONGADD, PIPED_SCREEN, LONG_NUMBER_SCREEN
    EMULATOR = tuple(args.emulator.split())
    C_LIBRARY = args.c_library
    UNDER_QEMU = bool(EMULATOR) and os.path.basename(EMULATOR[0]).startswith("qemu-")
    LONGADD = EMULATOR + (args.program,)  # how longadd is started
    HOMEPAGE = dialogue_texts.read_homepage(args.homepage_file)
    NAME_PARTS = args.name_parts
    # The screen, the terminal's echo of the typed numbers included.
    SCREEN = dialogue_texts.on_a_terminal(dialogue_texts.banner(HOMEPAGE) + FIRST_PROMPT + b"123\n" + SECOND_PROMPT
                                          + b"456\n" + dialogue_texts.result_line(b"579"))
    # "1 2" piped in: no echo on the screen. longadd then does not lead its process group.
    PIPED_INTO_LONGADD = ("sh", "-c", 'echo 1 2 | "$@"', "sh", *LONGADD)
    PIPED_SCREEN = SCREEN.split(FIRST_PROMPT)[0] + FIRST_PROMPT + SECOND_PROMPT + PIPED_RESULT_LINE
    LONG_NUMBER_SCREEN = SCREEN.split(FIRST_PROMPT)[0] + FIRST_PROMPT + b"1" * 100 + b"\r\n" + REFUSAL_LINE

wait_until = functools.partial(polling.wait_until, timeout=TIMEOUT)


# Linux's ioctl that locks bits of a terminal's mode, so that a mode change
# leaves them as they are, as some drivers do with bits of their own.
TIOCSLCKTRMIOS = 0x5457
RAW_BITS = termios.ECHO | termios.ICANON | termios.ISIG


class Terminal:
    def __init__(self, locked_lflag=0, mode_at_start=None):
        self.master, self.slave = os.openpty()
        if mode_at_start:
            termios.tcsetattr(self.slave, termios.TCSANOW, mode_at_start(termios.tcgetattr(self.slave)))
        if locked_lflag:
            # The kernel's struct termios: four flag words, the line discipline, 19 control characters.
            fcntl.ioctl(self.slave, TIOCSLCKTRMIOS, struct.pack("4IB19s", 0, 0, 0, locked_lflag, 0, bytes(19)))
        self.raw_bits = RAW_BITS & ~locked_lflag
        self.mode_before = termios.tcgetattr(self.slave)
        self.shell_set = None  # a mode the shell set during the case, when it is the one to end with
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


def stat_fields(pid):
    """The fields of /proc/PID/stat after the program's name (its state first), or None once it has gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None


class Job:
    """longadd started by job_shell.py on the terminal."""

    def __init__(self, terminal, background_input=None, ignored=(), slowed_us=0, command=None, blocked=(),
                 slowed_calls="all", stay=False, environment=None, held=None):
        """held: (trigger, hold_at[, failing]), as held_calls.Supervisor takes them, to hold the job at one of
        its calls or fail some; the supervisor is then self.calls."""
        self.calls = None
        channel = job_end = None
        if held is not None:
            channel, job_end = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        options = (["--background", background_input] if background_input is not None else []) + \
                  (["--hold-socket", str(job_end.fileno())] if held is not None else []) + \
                  (["--stay"] if stay else []) + \
                  [argument for name in ignored for argument in ("--ignore", name)] + \
                  [argument for name in blocked for argument in ("--block", name)]
        command = LONGADD if command is None else command
        command = slowed(list(command), slowed_us, slowed_calls) if slowed_us else list(command)
        passed = [terminal.slave] + ([job_end.fileno()] if held is not None else [])
        self.shell = subprocess.Popen([sys.executable, JOB_SHELL, "--tty", str(terminal.slave), *options, *command],
                                      stdout=subprocess.PIPE, pass_fds=passed, start_new_session=True,
                                      env=environment)
        if held is not None:
            job_end.close()
            self.calls = held_calls.Supervisor(channel, *held)
        self.pid = int(self.shell.stdout.readline())

    def state(self):
        fields = stat_fields(self.pid)
        return fields[0] if fields else "gone"

    def stopped(self):
        return wait_until(lambda: self.state() == "T")

    def running(self):
        return self.state() not in ("T", "Z", "gone")

    def signal(self, number):
        try:
            os.killpg(self.pid, number)
        except ProcessLookupError:
            pass  # gone already: its status tells

    def cpu_seconds(self):
        user, system = stat_fields(self.pid)[11:13]
        return (int(user) + int(system)) / os.sysconf("SC_CLK_TCK")

    def terminal_group(self):
        """The terminal's foreground process group, as the job sees it; None once it has gone."""
        fields = stat_fields(self.pid)
        return int(fields[5]) if fields else None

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

    def fg_failed(self, what="fg"):
        """Why fg did not give the job the terminal, as far as /proc tells."""
        shell_fields = stat_fields(self.shell.pid)
        shell_state = shell_fields[0] if shell_fields else "gone"
        return (f"{what} failed: the terminal's group {self.terminal_group()} (the job {self.pid}, the shell "
                f"{self.shell.pid}), the job {self.state()}, the shell {shell_state}")

    def job_status(self):
        """The job's status once it has ended, with the shell staying on."""
        line = self.shell.stdout.readline()
        return int(line) if line else "no status"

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
        if self.calls is not None:
            self.calls.close()


def dynamically_linked(path):
    """Whether the ELF file at path names a program interpreter (the dynamic loader) in its program headers."""
    with open(path, "rb") as program:
        header = program.read(64)
        order = "<" if header[5] == 1 else ">"  # EI_DATA
        if header[4] == 2:  # ELFCLASS64: e_phoff, then e_phentsize and e_phnum
            table_at, = struct.unpack_from(order + "Q", header, 32)
            entry_size, entries = struct.unpack_from(order + "HH", header, 54)
        else:
            table_at, = struct.unpack_from(order + "I", header, 28)
            entry_size, entries = struct.unpack_from(order + "HH", header, 42)
        program.seek(table_at)
        table = program.read(entry_size * entries)
    PT_INTERP = 3
    return any(struct.unpack_from(order + "I", table, at * entry_size)[0] == PT_INTERP for at in range(entries))


def shell_mode(terminal):
    """The mode a shell might put back while a job is stopped: not the one from before."""
    mode = terminal.mode_before[:]
    mode[3] ^= termios.ECHOCTL
    return mode


# What qemu-user itself does, not the program: for a signal whose default
# action dumps core it writes a line of its own to standard error, which
# the screen then shows; every other check of such a row still holds.
QEMU_CORE_LINE = re.compile(rb"qemu: uncaught target signal \d+ \([^)]*\) - core dumped\r\n")



@dataclasses.dataclass
class Case:
    name: str
    ending: object  # during the wait: bytes to type, a signal to send, or a function(terminal, job)
    status: int
    typed_ahead: bytes = b""  # typed with the numbers in one go, instead of an ending
    dialogue: list = dataclasses.field(default_factory=lambda: NUMBERS)
    screen: bytes = None  # the dialogue's SCREEN unless given
    last_line: bytes = RESULT_LINE  # what the screen ends with, echo of keys typed ahead or not
    ignored: tuple = ()  # signals ignored from the start
    mode_after: object = None  # a function(terminal) giving the mode expected at the end; the one from before
    typed_on: bool = False  # the ending types on after the end, so its echo is on the screen
    slowed_us: int = 0  # run under strace, every system call delayed by this long
    slowed_calls: str = "all"  # or only these, as strace's -e inject names them
    native_only: str = ""  # why the row cannot run under qemu-user, if it cannot
    left_for_shell: bytes = b""  # what the terminal's input holds at the end
    command: tuple = None  # how the job is started: LONGADD unless given
    locked_lflag: int = 0  # local mode bits the terminal's driver keeps as they are
    mode_at_start: object = None  # a function(mode) giving the terminal's mode before longadd starts
    blocked: tuple = ()  # signals blocked from the start
    # At most this many descriptors, as ulimit -n sets, from the first prompt
    # on: a dynamically linked build needs more to start.
    descriptors: int = 0
    sends: int = 0  # the signal the row is about, for what an emulator cannot pass on
    as_root: str = ""  # why the row needs root, if it does
    # The row starts the program with three descriptors at most, which
    # leaves a dynamic loader or an emulator none for its own files.
    limited_from_start: bool = False
    # (trigger, hold_at[, failing]): the job held at one of its calls, or some
    # failed, as held_calls.Supervisor takes them.
    held: tuple = None
    # Its typing must keep pace with the quiet window (30 ms): run alone, not
    # beside other cases whose threads would hold it up on a busy machine.
    alone: bool = False

    def __post_init__(self):
        self.screen = SCREEN if self.screen is None else self.screen
        self.command = LONGADD if self.command is None else self.command


class PaceLost(Exception):
    """The row's own typing paused for longer than PACE_MS: the try proves nothing."""


@contextlib.contextmanager
def keeping_pace():
    """Types from this thread at the first real-time priority where that is allowed (as root), so that a busy
    machine does not hold the typing up; it sleeps between its keys, so it takes little from the rest."""
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(1))  # 0: this thread
        raised = True
    except PermissionError:
        raised = False
    try:
        yield
    finally:
        if raised:
            os.sched_setscheduler(0, os.SCHED_OTHER, os.sched_param(0))


def type_timed(terminal, keys, times):
    """Types keys, adding to times the moments before and after."""
    times.append(time.monotonic())
    terminal.type(keys)
    times.append(time.monotonic())


def typed_without_pausing(times):
    """Raises PaceLost when the typing that type_timed() timed may have paused for PACE_MS or more: from before
    one key to after the next, which bounds the pause the terminal saw between them."""
    gap = max((times[at + 3] - times[at] for at in range(0, len(times) - 3, 2)), default=0.0) * 1000
    if gap >= PACE_MS:
        raise PaceLost(f"{gap:.0f} ms")


def run_case(case):
    """One row; tried again, up to PACE_TRIES times, while its own typing could not keep pace."""
    paused = []
    for _ in range(PACE_TRIES):
        try:
            return run_case_once(case)
        except PaceLost as pause:
            paused.append(str(pause))
    return outcome(case.name, [f"the test's own typing paused for {', '.join(paused)} (over {PACE_MS} ms) in each "
                               f"of {PACE_TRIES} tries: this machine is too busy to run the row"])


def run_case_once(case):
    terminal = Terminal(case.locked_lflag, case.mode_at_start)
    # A sanitized build's leak check needs descriptors of its own at the end,
    # and makes calls of its own there, from a thread that traces the rest.
    without_leak_check = case.descriptors or case.held
    environment = dict(os.environ, ASAN_OPTIONS=asan_options_without_leak_check()) if without_leak_check else None
    job = Job(terminal, ignored=case.ignored, slowed_us=case.slowed_us, slowed_calls=case.slowed_calls,
              command=case.command, blocked=case.blocked, environment=environment, held=case.held)
    problems = []
    try:
        if case.typed_ahead:
            terminal.type(b"".join(keys for _, keys in case.dialogue) + case.typed_ahead)
        else:
            for prompt, keys in case.dialogue:
                if terminal.read_until(prompt):
                    if case.descriptors:
                        resource.prlimit(job.pid, resource.RLIMIT_NOFILE, (case.descriptors, case.descriptors))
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
        screen = QEMU_CORE_LINE.sub(b"", terminal.screen) if UNDER_QEMU else terminal.screen
        if not case.typed_on and not screen.endswith(case.last_line):  # nothing after the dialogue, no echo of the key
            problems.append(f"written after the dialogue's end: {terminal.screen!r}")
    finally:
        job.close()
        terminal.close()
    return outcome(case.name, problems)


def background_case(name, ignored=(), stops=True):
    """`echo 1 2 | longadd >/dev/null &`: stopped at the wait without touching the
    terminal, then ended by a shell's `kill %1`, which sends SIGTERM and SIGCONT.
    With SIGTTOU ignored it stops as a background read does (SIGTTIN); with
    both ignored nothing can stop it for the terminal: it ends at once."""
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


def orphaned_background_case():
    """`(trap '' TTOU; longadd &)`: started in the background by a shell that
    then ends, so that nobody could ever bring it to the foreground. Nothing
    stops it for the terminal: it ends at once, the terminal untouched."""
    name = "orphaned in the background with SIGTTOU ignored: no wait, it ends, the terminal untouched"
    terminal = Terminal()
    with tempfile.TemporaryDirectory() as folder:
        pid_file = os.path.join(folder, "pid")
        job = Job(terminal, background_input="", command=(
            "sh", "-c", 'trap "" TTOU; (sleep 0.5; exec "$@" </dev/null >/dev/null) & echo $! >"$0"', pid_file,
            *LONGADD), stay=True)  # the shell gone before it starts, the session kept
        problems = []
        try:
            if job.job_status() != 0:
                problems.append("the shell that started it did not end")
            pid = int(open(pid_file).read())
            if not wait_until(lambda: not os.path.exists(f"/proc/{pid}")):
                problems.append("still there, with nobody to bring it to the foreground")
                os.kill(pid, signal.SIGKILL)
            if terminal.mode() != terminal.mode_before:
                problems.append("terminal mode changed")
        finally:
            job.close()
            terminal.close()
    return outcome(name, problems)


