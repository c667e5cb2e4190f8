#!/usr/bin/env python3
"""Runs longadd in a pseudo-terminal of its own, as a job of an interactive shell.

job_shell.py plays the shell: the terminal is its controlling terminal, and
longadd runs in a process group of its own, in the foreground or in the
background. The test types two numbers (or one too long), checks that the
program then waits with the terminal in raw mode, ends the wait with keys, a
signal or a stop and a continue, and checks that the terminal is left in the
mode it should have, with no byte left unread and nothing echoed.

    key_wait_pty.py [--emulator COMMAND] [--c-library musl] PROGRAM HOMEPAGE_FILE [NAME_PART...]

With NAME_PARTs, only the cases whose names hold one of them run. With
--emulator (qemu-user for a cross-built longadd) the program runs through
it; what qemu-user itself cannot do is said, case by case. --c-library
musl says which signals the program's C library keeps (glibc's otherwise).

This file holds the cases, each a function or a row of the table CASES;
what they stand on (the pseudo-terminal, the playing shell, the modes
compared, the time limits, running a row) is in pty_harness.py.
"""
import concurrent.futures
import contextlib
import errno
import functools
import os
import random
import select
import shutil
import signal
import sys
import termios
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

import dialogue_texts
import held_calls
from report import finish, outcome, skip
import pty_harness

pty_harness.configure(pty_harness.ARGUMENTS.parse_args())  # before the names below are taken
from pty_harness import (C_LIBRARY, HOMEPAGE, LONGADD, LONG_NUMBER, LONG_NUMBER_SCREEN, NAME_PARTS, PIPED_INTO_LONGADD,
                         PIPED_RESULT_LINE, PIPED_SCREEN, REFUSAL_LINE, UNDER_QEMU, Case, background_case,
                         orphaned_background_case, run_case, shell_mode, keeping_pace, type_timed,
                         typed_without_pausing, wait_until)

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


# SIGSTOP (or another stop), then the shell takes the terminal; a shell such
# as dash leaves the mode as it is (raw), bash puts its own back. What went
# wrong, if anything.
def stopped_with_the_shell_holding(terminal, job, shell_sets_mode, number=signal.SIGSTOP):
    job.signal(number)
    if not job.stopped():
        return [f"{signal.Signals(number).name} did not stop it"]
    if not job.shell_takes_terminal():
        return ["the shell could not take the terminal"]
    if shell_sets_mode:
        termios.tcsetattr(terminal.slave, termios.TCSANOW, shell_mode(terminal))
    return []


# bg, as a shell does it: the job continued in the background must stop for
# the terminal. What went wrong, if anything.
def stopped_in_the_background(job):
    job.signal(signal.SIGCONT)
    return [] if job.stopped() else [f"in the background it did not stop for the terminal: {job.state()}"]


# fg, as a shell does it: the job given the terminal and continued must take
# it again, raw. What went wrong, if anything.
def raw_after_fg(terminal, job, which="fg"):
    return [] if job.shell_gives_terminal() and wait_until(terminal.in_raw_mode) else \
        [f"after {which} raw mode was not set"]


# The shell holding the terminal after a stop (SIGSTOP, or the one given),
# then bg: the job stops for the terminal without touching it; after fg a key
# ends the wait.
def stopped_then_bg_and_fg(terminal, job, shell_sets_mode, number=signal.SIGSTOP):
    problems = stopped_with_the_shell_holding(terminal, job, shell_sets_mode, number)
    if problems:
        return problems
    mode_while_away = terminal.mode()
    problems = stopped_in_the_background(job)
    if terminal.mode() != mode_while_away:
        problems.append("the terminal was changed from the background")
    not_raw = raw_after_fg(terminal, job)
    if not_raw:
        return problems + not_raw
    time.sleep(0.1)
    terminal.type(b"x")
    return problems


# SIGSTOP, the shell takes the terminal and leaves it raw, fg: the wait goes
# on as it left the terminal, which a driver may keep a bit of (ECHO locked).
def stopped_then_fg(terminal, job):
    problems = stopped_with_the_shell_holding(terminal, job, shell_sets_mode=False)
    if problems:
        return problems
    if not job.shell_gives_terminal():
        return ["fg did not give it the terminal"]
    time.sleep(0.2)
    if not job.running() or not terminal.in_raw_mode():
        return [f"after fg not waiting in raw mode: {job.state()}"]
    terminal.type(b"x")
    return []


# SIGSTOP, the shell takes the terminal and sets a mode of its own, a signal
# that ends the process is sent while it is stopped, then fg. Its handler may
# run before SIGCONT's (SIGTERM, 15, before 18) or after it (SIGVTALRM, 26):
# either way the shell's mode stays. shell_mode_of gives that mode from the
# wait's raw mode.
def ended_when_brought_back(terminal, job, number, shell_mode_of):
    raw_mode = terminal.mode()
    problems = stopped_with_the_shell_holding(terminal, job, shell_sets_mode=False)
    if problems:
        return problems
    termios.tcsetattr(terminal.slave, termios.TCSANOW, shell_mode_of(terminal, raw_mode))
    terminal.shell_set = terminal.mode()  # as the terminal reads it back
    job.signal(number)
    time.sleep(0.1)
    if not job.shell_gives_terminal():
        return ["fg did not give it the terminal"]
    return []


def the_shells_own(terminal, raw_mode):
    """A shell's own mode: erase is ^H and ECHOE off, as stty would set it."""
    mode = terminal.mode_before[:]
    mode[3] &= ~termios.ECHOE
    mode[6] = list(mode[6])
    mode[6][termios.VERASE] = b"\x08"
    return mode


def raw_but_local_flags(terminal, raw_mode):
    """The wait's raw mode in all but the local flags, which are the shell's."""
    mode = raw_mode[:]
    mode[3] = terminal.mode_before[3]
    return mode


def raw_but_vtime(terminal, raw_mode):
    """The wait's raw mode to the bit but for VTIME: a read timer counts as part of the mode."""
    mode = raw_mode[:]
    mode[6] = list(mode[6])
    mode[6][termios.VTIME] = 1
    return mode


# Stopped during the discarding after the key (a paste that never pauses),
# then continued in the shell's mode: the discarding ends there, at once,
# and what is typed after the continue is left for the shell.
TYPED_AFTER_CONTINUE = b"echo RESUMED\r"


@contextlib.contextmanager
def a_key_then_a_paste_that_never_pauses(terminal):
    """In the with block: a key, then a byte every 2 ms from a thread of its own, 150 ms into it already,
    well within the discarding's second. Afterwards, PaceLost if the paste paused."""
    typing = threading.Event()
    typing.set()
    typed_at = []

    def keep_pasting():
        with keeping_pace():
            while typing.is_set():
                type_timed(terminal, b"a", typed_at)
                time.sleep(0.002)

    paster = threading.Thread(target=keep_pasting)
    type_timed(terminal, b"x", typed_at)
    paster.start()
    time.sleep(0.15)
    try:
        yield
    finally:
        typing.clear()
        paster.join()
    typed_without_pausing(typed_at)


def stopped_while_discarding(terminal, job):
    with a_key_then_a_paste_that_never_pauses(terminal):
        job.signal(signal.SIGTSTP)
        stopped = job.stopped()
    if not stopped:
        return [f"SIGTSTP did not stop it while discarding: {job.state()}"]
    problems = [] if terminal.mode() == terminal.mode_before else ["stopped with the terminal not given back"]
    terminal.unread_input()  # what the paste left at the stop, as a shell would read it
    job.signal(signal.SIGCONT)
    terminal.type(TYPED_AFTER_CONTINUE)
    started = time.monotonic()
    if not wait_until(lambda: not job.running(), timeout=2):
        return problems + ["still running 2 s after the continue"]
    took = time.monotonic() - started
    if took > 0.5:
        problems.append(f"discarded on for {took:.2f} s after the continue")
    return problems


def continued_while_discarding(terminal, job):
    """A plain SIGCONT, with no stop before it, into a paste that follows the key: the dropping goes on to the
    paste's end, so none of it is left for the shell (the Case's left_for_shell)."""
    with a_key_then_a_paste_that_never_pauses(terminal):
        job.signal(signal.SIGCONT)
        time.sleep(0.3)  # well within the dropping's second
    if not wait_until(lambda: not job.running(), timeout=2):
        return ["still running 2 s after the paste ended"]
    return []


# With SIGTTOU ignored, a stop that lands between the wait's foreground
# check and its mode change, after an fg: the shell puts its mode back and
# does bg, and the wait must not then set raw mode from the background. The
# window is microseconds wide, just before raw mode is set: the first tries
# measure how long after the continue that is on this machine, and the rest
# aim the stop at random moments up to it, again and again, until the fault
# shows or the time is up.
AIMING_SECONDS = 8.0
MEASURED_TRIES = 10


def aimed_at_raw_mode(terminal, job, low, high, after_the_stop, shell_sets_mode=True):
    """Over and over until the time is up: SIGSTOP, the shell's mode, fg, and, once the first tries have
    measured how long after the continue raw mode comes, a SIGSTOP at a random moment between low and high
    times that, the shell's mode put back again (or, without shell_sets_mode, the mode left as it is), then
    after_the_stop(try), which gives the problems it saw and leaves the job waiting in the foreground. At
    the end a key."""
    deadline = time.monotonic() + AIMING_SECONDS
    tries = 0
    took = []  # from the continue to raw mode, in the measured tries
    while time.monotonic() < deadline:
        tries += 1
        problems = stopped_with_the_shell_holding(terminal, job, shell_sets_mode=True)
        if problems or not job.shell_gives_terminal():
            return problems or [job.fg_failed()]
        continued = time.perf_counter()
        if tries <= MEASURED_TRIES:
            if not wait_until(terminal.in_raw_mode, interval=0):
                return ["after fg raw mode was not set"]
            took.append(time.perf_counter() - continued)
            continue
        aim = continued + random.uniform(low, high) * sorted(took)[len(took) // 2]
        while time.perf_counter() < aim:
            pass
        problems = stopped_with_the_shell_holding(terminal, job, shell_sets_mode) or after_the_stop(tries)
        if problems:
            return problems
    terminal.type(b"x")
    return []


def stopped_between_check_and_change(terminal, job):
    def then_bg(tries):
        problems = stopped_in_the_background(job)
        if problems:
            return problems
        if terminal.mode() != shell_mode(terminal):
            return [f"try {tries}: the terminal was left in another mode than the shell's, from the background"]
        return raw_after_fg(terminal, job)
    return aimed_at_raw_mode(terminal, job, 0.3, 1.1, then_bg)


# A stop just after the wait has set raw mode (after an fg), before it has
# looked whether it is still in the foreground, and a shell that leaves the
# mode raw, then bg: the wait, finding itself in the background, may not put
# back the mode it found (the kernel stops it instead), and its raw mode
# stays on the terminal. It still holds the terminal then: after fg, Ctrl+Z
# must give back the shell's mode, not take the raw one for it. Aimed as
# above.
def stopped_just_after_raw_mode_then_bg(terminal, job):
    def then_bg_fg_and_ctrl_z(tries):
        raw_mode = terminal.mode()
        problems = stopped_in_the_background(job)
        if problems:
            return problems
        if terminal.mode() != raw_mode:
            return [f"try {tries}: the terminal was changed from the background"]
        problems = raw_after_fg(terminal, job)
        if problems:
            return problems
        job.signal(signal.SIGTSTP)
        if not job.stopped():
            return [f"try {tries}: SIGTSTP did not stop it"]
        if terminal.mode() != shell_mode(terminal):
            return [f"try {tries}: stopped by SIGTSTP with the terminal not in the shell's mode"]
        job.signal(signal.SIGCONT)
        if not wait_until(terminal.in_raw_mode):
            return ["after SIGTSTP and SIGCONT raw mode was not set"]
        return []
    return aimed_at_raw_mode(terminal, job, 0.3, 1.1, then_bg_fg_and_ctrl_z, shell_sets_mode=False)


# A stop just after the wait has set raw mode (after an fg), the shell's mode
# put back, fg, and at once a second stop, then fg: the first continue's
# SIGCONT is dropped by the stop that follows it, and the wait must still
# know that the shell had the terminal, and take it again, raw. Aimed as
# above, at the moment raw mode is set.
def continue_cancelled_by_a_stop(terminal, job):
    def then_fg_and_at_once_a_stop(tries):
        if not job.shell_gives_terminal():
            return [job.fg_failed()]
        # Microseconds after the continue; the shell takes the terminal as the job stops (a second fg
        # without it would race the shell's own handling of the two).
        problems = stopped_with_the_shell_holding(terminal, job, shell_sets_mode=False)
        if problems or not job.shell_gives_terminal():
            return problems or [job.fg_failed("the second fg")]
        if not wait_until(terminal.in_raw_mode, timeout=1.0):
            return [f"try {tries}: after the second fg the terminal stayed in the shell's mode"]
        return []
    return aimed_at_raw_mode(terminal, job, 0.8, 1.5, then_fg_and_at_once_a_stop)


# Three descriptors at most, so the key is read from a standard descriptor,
# which blocks; another reader of the terminal, with VMIN 1, takes each key
# between the wait's poll() and its read: the calls the wait makes there
# (the signal mask, the terminal's ioctls) are each held up by strace for
# long, the rest not, so that the dialogue before runs at its pace. The wait
# must never be left asleep in a read() with its signals held, where SIGTERM
# would stay pending until the next byte: tried again and again, then
# SIGTERM ends it, the mode given back. The same with /dev/tty, which the
# wait opens without blocking.
TAKEN_DELAY_US = 100000
TAKEN_CALLS = "rt_sigprocmask,ioctl"
TAKEN_UNDER_QEMU = "under qemu-user the calls held up are the emulator's too, many for each of longadd's"


def asleep_with_signals_held(pid):
    with open(f"/proc/{pid}/status") as status:
        fields = dict(line.split(":", 1) for line in status)
    return fields["State"].split()[0] == "S" and int(fields["SigBlk"], 16) & (1 << (signal.SIGTERM - 1))


# The system call read()'s number, by machine, as /proc/PID/syscall shows it.
READ_CALL = {"x86_64": 0, "aarch64": 63}.get(os.uname().machine)


def in_a_read(pid):
    with open(f"/proc/{pid}/syscall") as call:
        return call.read().split()[0] == str(READ_CALL)


def reading_as_a_pager_does(terminal):
    """VMIN 1 on the terminal, as another reader of it (a pager) sets: a read waits for a byte."""
    mode = terminal.mode()
    mode[6] = list(mode[6])
    mode[6][termios.VMIN] = 1
    termios.tcsetattr(terminal.slave, termios.TCSANOW, mode)


def another_reader_takes_the_key(terminal, job):
    reading_as_a_pager_does(terminal)
    for attempt in range(1, 9):
        terminal.type(b"x")
        time.sleep(TAKEN_DELAY_US / 4e6)  # the wait past its poll(), held up in the calls before its read
        if not select.select([terminal.slave], [], [], 1)[0] or os.read(terminal.slave, 16) != b"x":
            return [f"try {attempt}: the other reader did not get the key"]
        time.sleep(0.1)
        if all(asleep_with_signals_held(job.pid) and not time.sleep(0.02) for _ in range(3)):
            return [f"try {attempt}: asleep in a read with its signals held, so SIGTERM would wait for a key"]
        if READ_CALL is not None and in_a_read(job.pid):
            break  # waiting in that read, its signals open: SIGTERM must end it there
    job.signal(signal.SIGTERM)
    return [] if wait_until(lambda: not job.running(), timeout=2) else ["SIGTERM did not end it within 2 s"]


# SIGTTOU ignored: Ctrl+Z, bg (stopped as a background read is, by SIGTTIN's
# default action), fg; then SIGTTIN in the foreground must find the wait's
# handler put back, which gives the terminal back before it stops.
def background_read_stop_then_ttin(terminal, job):
    problems = stopped_with_the_shell_holding(terminal, job, shell_sets_mode=False, number=signal.SIGTSTP)
    if problems:
        return problems
    problems = stopped_in_the_background(job) or raw_after_fg(terminal, job)
    if problems:
        return problems
    job.signal(signal.SIGTTIN)
    if not job.stopped():
        return [f"SIGTTIN did not stop it: {job.state()}"]
    if terminal.mode() != terminal.mode_before:
        return ["stopped by SIGTTIN with the terminal not given back"]
    problems = raw_after_fg(terminal, job, "the second fg")
    if problems:
        return problems
    time.sleep(0.1)
    terminal.type(b"x")
    return []


# Stopped by SIGSTOP during the discarding, with a shell that leaves the
# mode alone (raw), then bg: the mode is still owed, so it stops for the
# terminal as before the key, and fg gives the mode back.
def stopped_while_discarding_then_bg(terminal, job):
    with a_key_then_a_paste_that_never_pauses(terminal):
        problems = stopped_with_the_shell_holding(terminal, job, shell_sets_mode=False)
    if problems:
        return problems
    terminal.unread_input()  # what the paste left, as the shell would read it
    mode_while_away = terminal.mode()
    problems = stopped_in_the_background(job)
    if problems:
        return problems
    if terminal.mode() != mode_while_away:
        problems.append("the terminal was changed from the background")
    if not job.shell_gives_terminal():
        problems.append(job.fg_failed())
    return problems


# No /dev/tty node, as in a container whose /dev lacks it: the key is read
# from the standard descriptor that is the controlling terminal. longadd
# runs in a mount namespace of its own with an empty /dev.
WITHOUT_TTY_NODE = ("unshare", "--mount", "sh", "-c", 'mount -t tmpfs none /dev && exec "$@"', "sh", *LONGADD)


# Three descriptors at most with the numbers piped in, as `echo 1 2 |
# longadd` under ulimit -n 3: no descriptor is left for /dev/tty and
# standard input is the pipe, so the key is read from another standard
# descriptor that is the controlling terminal. The subshell redirects
# standard error as given, then sets the limit.
ANOTHER_TERMINAL = os.openpty()  # not the session's: kept open for the row that redirects to it


def piped_with_three_descriptors(redirect_stderr=""):
    return ("sh", "-c", f'echo 1 2 | ({redirect_stderr}ulimit -n 3; exec "$@")', "sh", *LONGADD)


def piped_case(name, command, ending=b"x", alone=False):
    return Case(name, ending, 0, command=command, dialogue=[], screen=PIPED_SCREEN, last_line=PIPED_RESULT_LINE,
                alone=alone, limited_from_start=True)


# The job held at one of its system calls (held_calls.py): a SIGSTOP sent
# then lands just after that call, before the next one. The count is armed
# while the wait sits in its poll for the key, so that it starts with the
# first call after the key. The wait reads the key a byte at a time.
KEYS_READ = ("read", {2: 1})
# The foreground check just before the key's read: tcgetpgrp(), then the
# process group's own, the call after it.
FOREGROUND_CHECK = ("ioctl", {1: termios.TIOCGPGRP})
AFTER_THE_CHECK = 1


def key_then_stopped_after(terminal, job, trigger, at, must_reach=True):
    """Arms the count, types the key, and once call at (from the trigger's match) is held sends SIGSTOP and
    lets the call go. Returns where it stopped, for the messages, and what went wrong. Without must_reach,
    a job that ends before that call (a run can make a call or two fewer than the one that listed them, as
    a wake-up comes apart or together) has nothing to stop at, and is left to the Case's checks."""
    job.calls.arm(trigger, at)
    terminal.type(b"x")
    if not job.calls.wait_held(pty_harness.TIMEOUT):
        if not must_reach and job.calls.ended.is_set():
            return "", []
        return "", [f"ended before call {at}; its calls after the key: {job.calls.calls_after}"]
    return stopped_after_the_held_call(job, f"call {at}")


def stopped_after_the_held_call(job, which):
    """SIGSTOP to the job held at a call, then the call let go: the stop lands just after it (or the job ends,
    when the call was its exit). Returns where it stopped, naming the call as which, and what went wrong."""
    where = f"stopped after {job.calls.held_call} ({which})"
    job.signal(signal.SIGSTOP)
    job.calls.release()
    if not wait_until(lambda: job.state() in ("T", "Z", "gone")):
        return where, [f"{where}: SIGSTOP did not stop it: {job.state()}"]
    return where, []


def the_shells_if_set(terminal):
    """The mode the shell set during the row, or, if it set none (the job ended first), the one from before."""
    return terminal.shell_set or terminal.mode_before


def shell_takes_then_bg_and_fg(terminal, job, where, shell_sets_mode, back_by="bg", owes_nothing=False):
    """The job stopped, or ended already: the shell takes the terminal, putting its mode back or (as dash
    does) leaving it as it is, and bg. The job must then stop for the terminal, untouched, or end; fg brings
    a stopped one back. With back_by "fg", fg at once instead of bg. With owes_nothing (the key read and
    its dropping over, the shell's own mode on the terminal), it must end in the background, not wait for
    the terminal. What it leaves at the end is the Case's to check."""
    if job.state() != "T":
        return []
    if not job.shell_takes_terminal():
        return [f"{where}: the shell could not take the terminal"]
    if shell_sets_mode:
        termios.tcsetattr(terminal.slave, termios.TCSANOW, shell_mode(terminal))
        terminal.shell_set = terminal.mode()
    if back_by == "fg":
        return [] if job.shell_gives_terminal() else [f"{where}: {job.fg_failed()}"]
    mode_while_away = terminal.mode()
    job.signal(signal.SIGCONT)  # bg
    if not wait_until(lambda: job.state() in ("T", "Z", "gone")):
        return [f"{where}, bg: it neither stopped for the terminal nor ended: {job.state()}"]
    if job.state() != "T":
        return []
    problems = [] if terminal.mode() == mode_while_away else [f"{where}, bg: the terminal was changed"]
    if owes_nothing:
        problems.append(f"{where}, bg: stopped for the terminal with nothing to give back (the shell's mode on it)")
    if not job.shell_gives_terminal():
        problems.append(f"{where}: {job.fg_failed()}")
    return problems


def stopped_before_the_keys_read(terminal, job, shell_sets_mode=False):
    where, problems = key_then_stopped_after(terminal, job, FOREGROUND_CHECK, AFTER_THE_CHECK)
    return problems or shell_takes_then_bg_and_fg(terminal, job, where, shell_sets_mode)


# Three descriptors at most, so the key is read from a standard descriptor,
# which blocks. A stop between the foreground check and the read, the shell
# reading the key queued there and putting its mode back, fg: the wait must
# not go on into that read, in the shell's mode with its signals held; it
# takes the terminal raw again, and SIGTERM ends it.
def stopped_before_the_shared_read_the_shell_reads_the_key(terminal, job):
    where, problems = key_then_stopped_after(terminal, job, FOREGROUND_CHECK, AFTER_THE_CHECK)
    if problems:
        return problems
    if job.state() != "T" or not job.shell_takes_terminal():
        return [f"{where}: not stopped with the terminal the shell's: {job.state()}"]
    termios.tcsetattr(terminal.slave, termios.TCSANOW, shell_mode(terminal))
    if terminal.unread_input() != b"x":
        return [f"{where}: the key was not queued for the shell to read"]
    if not job.shell_gives_terminal():
        return [job.fg_failed()]
    if not wait_until(terminal.in_raw_mode, timeout=2):
        return [f"{where}: after fg raw mode was not set: still in the read, in the shell's mode"]
    job.signal(signal.SIGTERM)
    return []


# Three descriptors at most; another reader of the terminal, with VMIN 1 (as
# a pager sets), takes the key while the wait is held at its read, just past
# its last look at what is queued: the read then waits, and must not wait
# with SIGTERM held for good, so that SIGTERM ends it, the mode given back.
def another_reader_takes_the_key_at_the_read(terminal, job):
    reading_as_a_pager_does(terminal)
    job.calls.arm(KEYS_READ, 0)
    terminal.type(b"x")
    if not job.calls.wait_held(pty_harness.TIMEOUT):
        return [f"ended before the key's read; its calls: {job.calls.calls_after}"]
    taken = os.read(terminal.slave, 16) if select.select([terminal.slave], [], [], 1)[0] else b""
    job.calls.release()
    if taken != b"x":
        return [f"the other reader got {taken!r}, not the key"]
    time.sleep(0.2)  # in the read by now, with nothing to read
    job.signal(signal.SIGTERM)
    return [] if wait_until(lambda: not job.running(), timeout=2) else ["SIGTERM did not end it within 2 s"]


# Three descriptors at most, and asking how much is queued fails (as on a
# terminal hung up): the wait ends at the key, the mode given back, rather
# than take the failure for nothing queued yet and ask again forever.
FAILING_FIONREAD = ("ioctl", {1: termios.FIONREAD}, errno.EIO)


# An interval timer left running by whoever started longadd (the timer
# survives an exec): its SIGALRM is the process's own, and ends it as it
# would without the wait, the mode given back. The wait's read guard, which
# would use that timer, does without it.
TIMER_LEFT_RUNNING_S = 3.0
WITH_A_TIMER_RUNNING = (sys.executable, "-c", "import os, signal, sys; "
                        "signal.signal(signal.SIGPIPE, signal.SIG_DFL); "
                        f"signal.setitimer(signal.ITIMER_REAL, {TIMER_LEFT_RUNNING_S}); "
                        "os.execvp(sys.argv[1], sys.argv[1:])", *LONGADD)


def ended_by_the_timer_left_running(terminal, job):
    if wait_until(lambda: not job.running(), timeout=TIMER_LEFT_RUNNING_S + pty_harness.TIMEOUT):
        return []
    terminal.type(b"x")
    return ["the timer's SIGALRM did not end it"]


# A stop after each of the wait's calls in turn, from the key to its exit:
# one run with nothing held lists them, then each is a row, stopped there.
# On the controlling terminal and on a shared standard descriptor (three
# descriptors at most), with a shell that leaves the mode raw and one that
# puts its own back.
EACH_CALL = "a stop after each call from the key to the end"
EACH_CALL_WAYS = [
    ("a shell that leaves the mode raw", False, 0),
    ("a shell that puts its mode back", True, 0),
    ("three descriptors at most, a shell that leaves the mode raw", False, 3),
    ("three descriptors at most, a shell that puts its mode back", True, 3),
]
DROPPINGS_POLL = "poll(0x1, 0x1e)"  # one descriptor, the quiet window of 30 ms
HELD_CALLS_UNAVAILABLE = "holding a call takes the machine's own program, on x86-64 or ARM64, and Linux 5.19"


def listed_calls(name, ending, **case):
    """A run of the row's job with ending(terminal, job) and nothing held: the calls counted from where the
    ending armed the count to the job's exit; None when that run itself failed."""
    seen = []

    def listing(terminal, job):
        seen.append(job.calls)
        return ending(terminal, job)

    if not run_case(Case(f"{name}: the calls listed, nothing held", listing, 0, held=(None, None), **case)):
        return None
    return list(seen[0].calls_after) if seen else None


def owes_nothing(calls):
    """Whether, stopped after the last of calls (those since the key), the wait owes the terminal nothing
    once the shell has put its own mode back: after the dropping's last poll the key is read and the
    dropping over."""
    return DROPPINGS_POLL in calls


def each_call_cases(way, shell_sets_mode, descriptors):
    def key_counted(terminal, job):
        job.calls.arm(held_calls.ANY_CALL)
        terminal.type(b"x")
        return []

    calls = listed_calls(EACH_CALL, key_counted, descriptors=descriptors)
    if calls is None:
        return None

    def stopped_after(terminal, job, at):
        where, problems = key_then_stopped_after(terminal, job, held_calls.ANY_CALL, at, must_reach=False)
        nothing_owed = shell_sets_mode and owes_nothing(job.calls.calls_after)  # the calls of this run
        return problems or shell_takes_then_bg_and_fg(terminal, job, where, shell_sets_mode, owes_nothing=nothing_owed)

    return [Case(f"{EACH_CALL}, {way}: after call {at}, {call}; bg, fg: the mode given back, the key read",
                 functools.partial(stopped_after, at=at), 0, mode_after=the_shells_if_set, held=(None, None),
                 descriptors=descriptors)
            for at, call in enumerate(calls)]


# A stop after each call of taking the terminal again after fg: Ctrl+Z, the
# shell's mode put back and, while the job is stopped, the count started
# afresh from its next call; fg, and a SIGSTOP after that call, up to the
# wait's poll for the key. The shell takes the terminal again, leaving the
# mode as it is or putting its own back, and bg: the job must stop for the
# terminal, untouched; after fg (or after fg at once, instead of bg) it sets
# raw mode, and a key ends it with the shell's mode given back. One run
# with nothing held lists the calls.
AFTER_FG = "a stop after each call of taking the terminal after fg"
CALLS_SETTLE_S = 1.0  # by then a job continued has made its calls and waits in its poll
AFTER_FG_WAYS = [
    ("a shell that leaves the mode as it is, bg", False, (), "bg"),
    ("a shell that puts its mode back, bg", True, (), "bg"),
    ("SIGTTOU ignored, a shell that puts its mode back, bg", True, ("TTOU",), "bg"),
    ("a shell that puts its mode back, fg", True, (), "fg"),
]


def stopped_then_fg_counted(terminal, job, hold_at):
    """Ctrl+Z, the shell's mode, the count started afresh, fg."""
    job.signal(signal.SIGTSTP)
    if not job.stopped():
        return ["SIGTSTP did not stop it"]
    if not job.shell_takes_terminal():
        return ["the shell could not take the terminal"]
    termios.tcsetattr(terminal.slave, termios.TCSANOW, shell_mode(terminal))
    job.calls.arm(held_calls.ANY_CALL, hold_at)
    return [] if job.shell_gives_terminal() else [job.fg_failed()]


def after_fg_cases(way, shell_sets_mode, ignored, back_by):
    def fg_counted(terminal, job):
        problems = stopped_then_fg_counted(terminal, job, None)
        if not problems and not wait_until(terminal.in_raw_mode):
            problems = ["after fg raw mode was not set"]
        time.sleep(CALLS_SETTLE_S)  # in its poll for the key by now
        listed.append(list(job.calls.calls_after))
        terminal.type(b"x")
        return problems

    listed = []
    if listed_calls(AFTER_FG, fg_counted, mode_after=shell_mode, ignored=ignored) is None or not listed:
        return None

    def stopped_after(terminal, job, at):
        problems = stopped_then_fg_counted(terminal, job, at)
        if problems:
            return problems
        if not job.calls.wait_held(CALLS_SETTLE_S):
            # Waiting in its poll for the key a call or two before the listing run did (as a wake-up came
            # apart or together): nothing to stop at; the key ends it.
            if len(job.calls.calls_after) <= at and job.running():
                terminal.type(b"x")
                return []
            return [f"never reached call {at} after fg; its calls: {job.calls.calls_after}"]
        where, problems = stopped_after_the_held_call(job, f"call {at} after fg")
        if not problems and job.state() != "T":  # waiting for the key, it has no way to end
            problems = [f"{where}: SIGSTOP did not stop it: {job.state()}"]
        if problems:
            return problems
        problems = shell_takes_then_bg_and_fg(terminal, job, where, shell_sets_mode, back_by)
        if not problems and not wait_until(terminal.in_raw_mode):
            problems = [f"{where}: after fg raw mode was not set"]
        if problems:
            return problems
        time.sleep(0.1)
        terminal.type(b"x")
        return []

    return [Case(f"{AFTER_FG}, {way}: after call {at}, {call}; raw again in the foreground, a key: the shell's "
                 "mode given back",
                 functools.partial(stopped_after, at=at), 0, mode_after=shell_mode, held=(None, None),
                 ignored=ignored)
            for at, call in enumerate(listed[0])]


# SIGURG is ignored by default: it neither ends the wait nor drops a key
# typed ahead of its read (typed while stopped by SIGSTOP, with SIGURG sent
# then, the key read once continued).
def urgent_data_signals(terminal, job):
    job.signal(signal.SIGSTOP)
    if not job.stopped():
        return ["SIGSTOP did not stop it"]
    terminal.type(b"x")
    for _ in range(20):
        job.signal(signal.SIGURG)
    job.signal(signal.SIGCONT)
    return []


# The C library keeps some of the kernel's signals for its threads, and lets
# no program catch them; by default they end the process. Held during the
# wait, one sent then ends longadd only after the key, the mode given back.
def library_signal(terminal, job, number):
    job.signal(number)
    time.sleep(0.2)
    if not job.running() or not terminal.in_raw_mode():
        return [f"signal {number} ended the wait with the terminal as it was: {job.state()}"]
    terminal.type(b"x")
    return []


def fully_raw(mode):
    """Every bit raw mode clears already off, VMIN and VTIME 0."""
    mode = mode[:]
    mode[0] &= ~(termios.IXON | termios.ICRNL | termios.INLCR | termios.IGNCR | termios.BRKINT | termios.ISTRIP)
    mode[3] &= ~(termios.ECHO | termios.ICANON | termios.ISIG | termios.IEXTEN)
    mode[6] = list(mode[6])
    mode[6][termios.VMIN] = 0
    mode[6][termios.VTIME] = 0
    return mode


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


# During the wait: a signal ignored (or blocked) from the start does not end
# it; a key does, and the process then ends as usual.
def signal_left_as_it_was(terminal, job, number=signal.SIGHUP):
    job.signal(number)
    time.sleep(0.3)
    problems = [] if job.running() else [f"{signal.Signals(number).name} ended it: {job.state()}"]
    terminal.type(b"x")
    return problems


# What follows the key, how the wait drops it: it reads on until the input
# pauses for its quiet window (30 ms) or for at most a second, and gives the
# terminal back with TCSAFLUSH, which drops what is still queued then.
DRAIN_LIMIT = 1.0


# A paste that arrives in pieces, each well within the quiet window, goes
# whole, even when it keeps coming for a good while (within the time limit).
def paste_in_pieces(terminal, job, seconds=0.0):
    typed_at = []
    with keeping_pace():
        type_timed(terminal, b"x", typed_at)
        pieces = [b"echo ", b"PIECES", b"-RAN", b"\r", b"echo ", b"MORE\r"]
        ending = time.monotonic() + seconds
        while pieces or time.monotonic() < ending:
            time.sleep(0.005)
            type_timed(terminal, pieces.pop(0) if pieces else b"m", typed_at)
    typed_without_pausing(typed_at)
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


BACKGROUND_CASES = [
    ("in the background: stopped with the terminal untouched, ended by kill", (), True),
    ("in the background with SIGTTOU ignored: stopped as for a read, the terminal untouched, ended by kill",
     ("TTOU",), True),
    ("in the background with SIGTTOU and SIGTTIN ignored: no wait, the terminal untouched", ("TTOU", "TTIN"), False),
]


# Every signal the kernel has ends the process by default, except these: they
# cannot be caught, they stop or continue it, or they are ignored by default.
NOT_ENDING = {signal.SIGKILL, signal.SIGSTOP, signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGCONT,
              signal.SIGCHLD, signal.SIGURG, signal.SIGWINCH}
# The kernel's signals, 1 to NSIG - 1. Those the program's C library keeps
# for itself: glibc's are the ones it leaves out of a full set, which is all
# Python, on glibc here, lists; musl keeps 32 to 34 (its timers', its thread
# cancelling's, and its calls made on every thread's behalf).
ALL_SIGNALS = set(range(1, signal.NSIG))
if C_LIBRARY == "musl":
    LIBRARY_SIGNALS = set(range(32, 35))
else:
    LIBRARY_SIGNALS = ALL_SIGNALS - signal.valid_signals()


# What qemu-user itself does, not the program.
# Signals that never reach the program under qemu-user 7.2: 32 and 33 are
# kept by qemu's own C library (32 ends qemu itself), and 34 and 35 by qemu
# for the real-time signals it shifts. Their rows say so instead of running.
QEMU_UNDELIVERED = {
    32: "qemu-user cannot pass signal 32 on: its own C library keeps it, and it ends qemu itself",
    33: "qemu-user cannot pass signal 33 on: its own C library keeps it",
    34: "qemu-user cannot pass signal 34 on: it keeps it for the real-time signals it shifts",
    35: "qemu-user cannot pass signal 35 on: it keeps it for the real-time signals it shifts",
}


# qemu-user 7.2 keeps the host's 34 and 35, and hands each real-time signal
# above them on two lower: the program gets 36 as 34.
def as_the_program_gets_it(number):
    return number - 2 if UNDER_QEMU and number >= 36 else number


def signal_case(number):
    # Python's names are glibc's; musl's real-time signals start elsewhere.
    named = number in signal.Signals._value2member_map_ and (C_LIBRARY == "glibc" or number < 32)
    name = signal.Signals(number).name if named else f"signal {number}"
    if as_the_program_gets_it(number) in LIBRARY_SIGNALS:
        return Case(f"{name}, the C library's own, is held until the key, then ends it, the terminal given back",
                    functools.partial(library_signal, number=number), -number, sends=number)
    return Case(f"{name} during the wait gives the terminal back and ends it", number, -number, sends=number)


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
         stop_and_continue, 0, descriptors=5),
    Case("not leading its process group (sh -c 'echo 1 2 | longadd'): it waits and gives back", b"x", 0,
         command=PIPED_INTO_LONGADD, dialogue=[], screen=PIPED_SCREEN,
         last_line=PIPED_RESULT_LINE),
    Case("SIGSTOP, the shell's mode put back, SIGCONT: that mode is given back at the end", uncatchable_stop, 0,
         mode_after=shell_mode),
    Case("SIGHUP ignored from the start, as under nohup, stays ignored", signal_left_as_it_was, 0, ignored=("HUP",)),
    # SIGALRM is the read guard's, taken over whatever was inherited: one from
    # elsewhere stays as it was, also when the guard lets it through.
    Case("an interval timer left running from before: its SIGALRM ends the wait, the mode given back",
         ended_by_the_timer_left_running, -signal.SIGALRM, command=WITH_A_TIMER_RUNNING),
    Case("three descriptors at most, SIGALRM ignored from the start: it stays ignored, the key ends the wait",
         functools.partial(signal_left_as_it_was, number=signal.SIGALRM), 0, ignored=("ALRM",), descriptors=3),
    Case("three descriptors at most, SIGALRM blocked from the start: one sent during the wait stays held, the key "
         "ends it", functools.partial(signal_left_as_it_was, number=signal.SIGALRM), 0, blocked=("ALRM",),
         descriptors=3),
    Case("Ctrl+S ends the wait: flow control is off", b"\x13", 0),
    Case("a terminal fully raw from the start (VMIN and VTIME 0) is given back byte for byte", b"x", 0,
         mode_at_start=fully_raw, command=PIPED_INTO_LONGADD, dialogue=[],
         screen=PIPED_SCREEN, last_line=PIPED_RESULT_LINE),
    Case("stopped while discarding a paste: the discarding ends when continued, the shell's line left",
         stopped_while_discarding, 0, typed_on=True, left_for_shell=TYPED_AFTER_CONTINUE.replace(b"\r", b"\n"),
         alone=True),
    Case("a plain SIGCONT while discarding a paste: the discarding goes on, nothing of the paste left for the shell",
         continued_while_discarding, 0, alone=True),
    Case("SIGTTOU ignored, a stop between the foreground check and the mode change, the shell's mode, bg: the "
         "terminal left in the shell's mode", stopped_between_check_and_change, 0, ignored=("TTOU",),
         mode_after=shell_mode),
    Case("a stop just after raw mode is set, the shell's mode, fg, a second stop at once, fg: raw again, the "
         "shell's mode given back", continue_cancelled_by_a_stop, 0, mode_after=shell_mode),
    Case("a stop just after raw mode is set, a shell that leaves the mode raw, bg, fg, Ctrl+Z: the shell's mode "
         "given back", stopped_just_after_raw_mode_then_bg, 0, mode_after=shell_mode),
    Case("SIGSTOP while discarding a paste, a shell that leaves the mode raw, bg: stopped for the terminal; fg: "
         "the mode from before given back", stopped_while_discarding_then_bg, 0, alone=True),
    Case("a driver that keeps ECHO on, SIGSTOP, a shell that leaves the mode raw, fg: the key read, the mode given back",
         stopped_then_fg, 0, locked_lflag=termios.ECHO, typed_on=True),
    Case("SIGSTOP, the shell sets its mode, SIGTERM, fg: the shell's mode stays",
         functools.partial(ended_when_brought_back, number=signal.SIGTERM, shell_mode_of=the_shells_own),
         -signal.SIGTERM, mode_after=lambda terminal: terminal.shell_set),
    Case("SIGSTOP, the shell sets a mode raw but for the local flags, SIGVTALRM, fg: that mode stays",
         functools.partial(ended_when_brought_back, number=signal.SIGVTALRM, shell_mode_of=raw_but_local_flags),
         -signal.SIGVTALRM, mode_after=lambda terminal: terminal.shell_set),
    Case("SIGSTOP, the shell sets the wait's raw mode but for VTIME, SIGVTALRM, fg: that mode stays",
         functools.partial(ended_when_brought_back, number=signal.SIGVTALRM, shell_mode_of=raw_but_vtime),
         -signal.SIGVTALRM, mode_after=lambda terminal: terminal.shell_set),
    Case("another reader takes the key between the wait's poll and its read: it does not block there, so SIGTERM "
         "ends it, the mode given back", another_reader_takes_the_key, -signal.SIGTERM, slowed_us=TAKEN_DELAY_US,
         slowed_calls=TAKEN_CALLS, alone=True, native_only=TAKEN_UNDER_QEMU),
    Case("SIGTTOU ignored, Ctrl+Z, bg, fg, then SIGTTIN: its handler is back, the terminal given back at the stop",
         background_read_stop_then_ttin, 0, ignored=("TTOU",)),
    Case("SIGURG during the wait neither ends it nor loses the key", urgent_data_signals, 0),
    *[Case(f"SIGCONT {how} from the start: SIGSTOP, the shell's mode put back, SIGCONT: raw again, that mode given back",
           uncatchable_stop, 0, mode_after=shell_mode, **{how: ("CONT",)}) for how in ("ignored", "blocked")],
    Case("SIGTTOU ignored, Ctrl+Z, bg: stopped as for a read, the terminal untouched; fg, a key: the mode given back",
         functools.partial(stopped_then_bg_and_fg, shell_sets_mode=False, number=signal.SIGTSTP), 0,
         ignored=("TTOU",)),
    Case("no /dev/tty node: the key read from standard input, the terminal, the mode given back", b"x", 0,
         command=WITHOUT_TTY_NODE, as_root="an empty /dev of its own takes root (unshare and mount)"),
    piped_case("three descriptors at most, the numbers piped in: the key read from standard error, the terminal",
               piped_with_three_descriptors()),
    # Read from a write-only descriptor, the wait would end at the first
    # byte, its read failing, with nothing after it dropped.
    piped_case("three descriptors at most, the numbers piped in, standard error write-only: the key read from "
               "standard output, a paste after it dropped whole", piped_with_three_descriptors("exec 2>/dev/tty; "),
               functools.partial(paste_in_pieces, seconds=0.5), alone=True),
    piped_case("three descriptors at most, the numbers piped in, standard error another terminal: the key read from "
               "standard output, the controlling one",
               piped_with_three_descriptors(f"exec 2<>{os.ttyname(ANOTHER_TERMINAL[1])}; ")),
    Case("three descriptors at most, all of them the terminal: it waits on one of them, stops and continues",
         stop_and_continue, 0, descriptors=3),
    Case("three descriptors at most, another reader takes the key: SIGTERM still ends it, the mode given back",
         another_reader_takes_the_key, -signal.SIGTERM, descriptors=3, slowed_us=TAKEN_DELAY_US,
         slowed_calls=TAKEN_CALLS, alone=True, native_only=TAKEN_UNDER_QEMU),
    Case("three descriptors at most, SIGSTOP just before the key's read, the shell reads the key and puts its mode "
         "back, fg: raw again, and SIGTERM ends it, the shell's mode given back",
         stopped_before_the_shared_read_the_shell_reads_the_key, -signal.SIGTERM, mode_after=shell_mode,
         held=(None, None), descriptors=3),
    Case("three descriptors at most, another reader takes the key while the wait is at its read: SIGTERM ends it "
         "there, the mode given back", another_reader_takes_the_key_at_the_read, -signal.SIGTERM,
         held=(None, None), descriptors=3),
    Case("three descriptors at most, the interval timer not to be had, another reader takes the key while the wait "
         "is at its read: SIGTERM still ends it there, the mode given back", another_reader_takes_the_key_at_the_read,
         -signal.SIGTERM, held=(None, None, ("getitimer", {}, errno.EINVAL)), descriptors=3),
    Case("three descriptors at most, FIONREAD failing: the key ends the wait at once, the mode given back", b"x", 0,
         held=(None, None, FAILING_FIONREAD), descriptors=3),
    Case("SIGSTOP between the foreground check and the key's read, a shell that leaves the mode raw, bg: stopped "
         "for the terminal, the key still queued; fg: the key read, the mode from before given back",
         stopped_before_the_keys_read, 0, held=(None, None)),
] + [signal_case(number) for number in sorted(ALL_SIGNALS - NOT_ENDING)]


def chosen(name):
    return not NAME_PARTS or any(part in name for part in NAME_PARTS)


if __name__ == "__main__":
    # Every case waits for this dialogue: one that differs fails here, at once.
    differs = dialogue_texts.piped_run_differs(list(LONGADD), HOMEPAGE)
    if differs:
        finish([outcome("longadd shows the dialogue that the cases wait for", [differs])])
    # Locking a terminal's mode bits takes root (CAP_SYS_ADMIN).
    skipped = []
    for case in CASES:
        if case.limited_from_start and (UNDER_QEMU or pty_harness.dynamically_linked(LONGADD[-1])):
            skipped.append(case)
            skip(case.name, "started with three descriptors, qemu-user or a dynamic loader cannot open its files")
        elif case.as_root and (os.geteuid() != 0 or not shutil.which("unshare")):
            skipped.append(case)
            skip(case.name, case.as_root)
        elif case.locked_lflag and os.geteuid() != 0:
            skipped.append(case)
            skip(case.name, "locking a terminal's mode bits needs root")
        elif UNDER_QEMU and case.sends in QEMU_UNDELIVERED:
            skipped.append(case)
            skip(case.name, QEMU_UNDELIVERED[case.sends])
        elif UNDER_QEMU and case.native_only:
            skipped.append(case)
            skip(case.name, case.native_only)
        elif case.held and (UNDER_QEMU or not held_calls.AVAILABLE):
            skipped.append(case)
            skip(case.name, HELD_CALLS_UNAVAILABLE)
        elif case.slowed_us and not shutil.which("strace"):
            skipped.append(case)
            skip(case.name, "slowing longadd down needs strace")
    # The cases are independent, each on a terminal of its own; run side by
    # side, but for those whose typing must keep pace.
    run = [case for case in CASES if case not in skipped and chosen(case.name)]
    # The rows of each sweep are listed first, by a run of their own; they
    # time nothing (each waits on a held call), so they go side by side with
    # the rest, and more at once: most of a row's time is waiting.
    sweeps = [(EACH_CALL, each_call_cases, EACH_CALL_WAYS), (AFTER_FG, after_fg_cases, AFTER_FG_WAYS)]
    listings = []
    for sweep, cases_of, ways in sweeps:
        if chosen(sweep) and (UNDER_QEMU or not held_calls.AVAILABLE):
            skipped.append(sweep)
            skip(sweep, HELD_CALLS_UNAVAILABLE)
        elif chosen(sweep):
            listings += [functools.partial(cases_of, *way) for way in ways]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        listed = list(pool.map(lambda listing: listing(), listings))
    results = [False] * listed.count(None)
    side_by_side = [case for case in run if not case.alone] + [case for cases in listed if cases for case in cases]
    with concurrent.futures.ThreadPoolExecutor(max_workers=24) as pool:
        results += list(pool.map(run_case, side_by_side))
    results += [run_case(case) for case in run if case.alone]
    results += [background_case(*row) for row in BACKGROUND_CASES if chosen(row[0])]
    if chosen("orphaned"):
        results.append(orphaned_background_case())
    finish(results, skipped=len(skipped))
