#!/usr/bin/env python3
"""Stops, bg, fg and keys at random moments of the key wait, with longadd
slowed down as a whole, and the terminal promise checked after every step.

Each trial plays an interactive shell on a pseudo-terminal of its own: it is
the session leader, runs longadd as a job in a process group of its own made
foreground with tcsetpgrp, and when the job stops takes the terminal back,
perhaps sets a mode of its own, and resumes the job in the foreground or in
the background, now and then stopping it again with SIGSTOP at once after an
fg, which drops the continue's SIGCONT before the job may have seen it. A stop is SIGTSTP, which the job handles, or SIGSTOP, which
it cannot; after SIGSTOP the shell puts its own mode back, as bash does, or
leaves the terminal raw, as dash does. longadd runs under strace, which delays every system call it
makes by a chosen time, so that the stops land between any two of its calls.
Some trials run it with few descriptors: four, which leaves none for its wake
pipe, or three, the lowest that still waits, which leaves it only the
standard descriptors to read the key from.
The moments are drawn from a seed; a failing trial prints its seed, and
`--seed N --seconds 0` runs that trial alone again.

After each step:
- while the job is stopped or in the background, the terminal has the
  shell's mode (after SIGSTOP, what the shell left);
- once in the foreground, the job sets raw mode (it reads the key only then);
- at the end, a key and a line typed after it ("xLEAK" and Enter) end the
  wait, nothing of it is left for the shell, and the mode is the shell's.

    key_wait_stress.py PROGRAM [--seconds S] [--seed N] [--emulator COMMAND]

With --emulator (qemu-user for a cross-built longadd) the program runs
through it, and strace slows the emulator down as a whole.
"""
import argparse
import functools
import os
import random
import resource
import select
import shutil
import signal
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

import dialogue_texts
import polling
from job_control import asan_options_without_leak_check, become_shell, slowed, start_job

SETTLE = 20.0  # the longest a slowed job may take for one step
DELAYS_US = (0, 300, 1000, 3000)  # per system call
DESCRIPTOR_LIMITS = (None, None, 4, 3)  # ulimit -n, or none
# The sum's line of 1 + 2 on the terminal, from its five spaces on.
RESULT_LINE = dialogue_texts.on_a_terminal(dialogue_texts.result_line(b"3")).lstrip(b"\r\n")


# Finely, so that the next step follows the one awaited closely.
wait_until = functools.partial(polling.wait_until, timeout=SETTLE, interval=0.002)


def raw(mode):
    return not mode[3] & (termios.ECHO | termios.ICANON | termios.ISIG)


class Trial:
    def __init__(self, program, seed, emulator=()):
        self.random = random.Random(seed)
        self.delay = self.random.choice(DELAYS_US)
        self.descriptors = self.random.choice(DESCRIPTOR_LIMITS)
        self.log = [f"strace delay {self.delay} us"] + ([f"ulimit -n {self.descriptors}"] if self.descriptors else [])
        self.master, self.slave = os.openpty()
        become_shell(self.slave)
        self.shell_mode = termios.tcgetattr(self.slave)  # what the job must give back
        self.mode_while_away = self.shell_mode  # what the terminal holds while the shell has it
        self.screen = b""
        command = [*emulator, program]
        command = slowed(command, self.delay) if self.delay and shutil.which("strace") else command
        if self.descriptors:
            os.environ["ASAN_OPTIONS"] = asan_options_without_leak_check()  # this trial's own process
        self.pid = start_job(command, self.slave, self.slave, self.slave, foreground=self.slave)
        self.status = None

    def mode(self):
        return termios.tcgetattr(self.slave)

    def read_screen(self):
        while select.select([self.master], [], [], 0)[0]:
            try:
                self.screen += os.read(self.master, 4096)
            except OSError:
                return

    def pause(self, longest=0.05):
        time.sleep(self.random.uniform(0, longest))

    def poll_status(self, stopped_too):
        """Whether the job has stopped (when asked) or ended; keeps its end status."""
        if self.status is not None:
            return True
        found, status = os.waitpid(self.pid, os.WNOHANG | (os.WUNTRACED if stopped_too else 0))
        if found == 0:
            return False
        if os.WIFSTOPPED(status):
            return True
        self.status = status
        return True

    def fail(self, what):
        raise AssertionError(f"{what}; steps: {', '.join(self.log)}")

    def shell_takes_terminal(self, number):
        os.tcsetpgrp(self.slave, os.getpgrp())
        if number == signal.SIGSTOP:
            if self.random.random() < 0.5:
                termios.tcsetattr(self.slave, termios.TCSANOW, self.shell_mode)
                self.log.append("shell puts its mode back")
            else:
                self.log.append("shell leaves the mode alone")
        elif self.mode() != self.shell_mode:
            self.fail("stopped with the terminal not in the shell's mode")
        if self.mode() == self.shell_mode and self.random.random() < 0.5:
            mode = self.mode()
            mode[3] ^= termios.ECHOCTL  # a mode of the shell's own
            termios.tcsetattr(self.slave, termios.TCSANOW, mode)
            self.shell_mode = self.mode()
            self.log.append("shell sets its mode")
        self.mode_while_away = self.mode()

    def in_foreground(self):
        os.tcsetpgrp(self.slave, self.pid)
        os.kill(self.pid, signal.SIGCONT)
        self.log.append("fg")
        if not wait_until(lambda: raw(self.mode()) or self.poll_status(False)):
            self.fail("in the foreground and never set raw mode")
        if self.status is not None:
            self.fail("ended before its key")

    def stop(self):
        number = self.random.choice((signal.SIGTSTP, signal.SIGSTOP))
        name = signal.Signals(number).name
        os.kill(self.pid, number)
        self.log.append(name)
        if not wait_until(lambda: self.poll_status(True)):
            self.fail(f"{name} did not stop it")
        if self.status is not None:
            self.fail(f"ended by {name}")
        self.shell_takes_terminal(number)

    def continued_and_stopped_at_once(self):
        """fg, then SIGSTOP at once: the stop drops the continue's SIGCONT, which the job may not have seen."""
        os.tcsetpgrp(self.slave, self.pid)
        os.kill(self.pid, signal.SIGCONT)
        os.kill(self.pid, signal.SIGSTOP)
        self.log.append("fg and at once SIGSTOP")
        if not wait_until(lambda: self.poll_status(True)):
            self.fail("SIGSTOP at once after fg did not stop it")
        if self.status is not None:
            self.fail("ended by SIGSTOP")
        self.shell_takes_terminal(signal.SIGSTOP)

    def in_background(self):
        os.kill(self.pid, signal.SIGCONT)
        self.log.append("bg")
        # Running in the background it must stop for the terminal (SIGTTOU)
        # without changing it.
        stopped = wait_until(lambda: self.mode() != self.mode_while_away or self.poll_status(True))
        if not stopped or self.mode() != self.mode_while_away or self.status is not None:
            self.fail("in the background it changed the terminal, ended, or did not stop for the terminal")
        self.pause()
        if self.mode() != self.mode_while_away:
            self.fail("the terminal changed while the job was stopped in the background")

    def run(self):
        if self.descriptors:
            # Once started: a dynamically linked build needs more descriptors to start.
            if not wait_until(lambda: self.read_screen() or dialogue_texts.FIRST_PROMPT in self.screen):
                self.fail(f"no first prompt: {self.screen!r}")
            resource.prlimit(self.pid, resource.RLIMIT_NOFILE, (self.descriptors, self.descriptors))
        os.write(self.master, b"1 2\r")
        if not wait_until(lambda: self.read_screen() or RESULT_LINE in self.screen):
            self.fail(f"no sum: {self.screen!r}")
        self.log.append("the wait begins")
        if not wait_until(lambda: raw(self.mode())):
            self.fail("the wait never set raw mode")
        with open(f"/proc/{self.pid}/status") as status:
            ignored = next(int(line.split()[1], 16) for line in status if line.startswith("SigIgn:"))
        if ignored & (1 << (signal.SIGTTOU - 1) | 1 << (signal.SIGTSTP - 1)):
            self.fail("the job started with SIGTTOU or SIGTSTP ignored, so the test would prove nothing")
        for _ in range(self.random.randint(1, 5)):
            self.pause()
            self.stop()
            self.pause()
            if self.random.random() < 0.3:
                self.continued_and_stopped_at_once()
            if self.random.random() < 0.4:
                self.in_background()
            self.in_foreground()
        self.pause()
        os.write(self.master, b"xLEAK\r")
        self.log.append("key")
        if not wait_until(lambda: self.poll_status(False)):
            self.fail("the key did not end the wait")
        if not (os.WIFEXITED(self.status) and os.WEXITSTATUS(self.status) == 0):
            self.fail(f"ended with status {self.status:#x}")
        os.tcsetpgrp(self.slave, os.getpgrp())
        if self.mode() != self.shell_mode:
            self.fail("the mode given back is not the shell's")
        peek = self.mode()
        peek[3] &= ~termios.ICANON
        peek[6][termios.VMIN] = 0
        peek[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, peek)
        left = os.read(self.slave, 4096)
        if left:
            self.fail(f"typed for the wait and left for the shell: {left!r}")

    def end(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass


def one_trial(program, seed, emulator):
    """Runs in a session of its own; the exit status tells whether the trial passed."""
    trial = Trial(program, seed, emulator)
    try:
        trial.run()
    except AssertionError as failure:
        print(f"FAILED: seed {seed}: {failure}", flush=True)
        return 1
    finally:
        trial.end()
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=60.0, help="go on starting trials for this long")
    parser.add_argument("--seed", type=int, help="the first trial's seed (otherwise from the clock)")
    parser.add_argument("--emulator", default="", help="command that runs the program, e.g. qemu-aarch64-static")
    parser.add_argument("--trial", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.trial:
        sys.exit(one_trial(args.program, args.seed, args.emulator.split()))
    seed = args.seed if args.seed is not None else int(time.time())
    print(f"first seed {seed}", flush=True)
    deadline = time.monotonic() + args.seconds
    trials = failed = 0
    while trials == 0 or time.monotonic() < deadline:
        done = subprocess.run([sys.executable, __file__, "--trial", "--seed", str(seed + trials),
                               "--emulator", args.emulator, args.program],
                              start_new_session=True, stdin=subprocess.DEVNULL, timeout=300)
        trials += 1
        failed += done.returncode != 0
    print(f"{trials - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
