#!/usr/bin/env python3
"""Plays an interactive shell for one job, so that job control can be tested.

Started in a session of its own with the pseudo-terminal's slave open as
descriptor TTY, it makes that terminal its controlling terminal, starts PROGRAM (with its arguments) in a process
group of its own, in the foreground (tcsetpgrp) or in the background with
piped input, and prints two lines: the job's process id, and, once the job
has ended, its status as subprocess reports it (-N for signal N). A session
leader's own group is orphaned, and the kernel does not stop an orphaned
group, which is why the job runs as this process's child.

    job_shell.py --tty TTY [--background INPUT] [--ignore SIGNAL]... PROGRAM [ARGUMENT]...
"""
import argparse
import fcntl
import os
import resource
import signal
import sys
import termios

parser = argparse.ArgumentParser()
parser.add_argument("--tty", type=int, required=True, help="the terminal's open descriptor")
parser.add_argument("--background", metavar="INPUT", help="run in the background with this piped input")
parser.add_argument("--ignore", action="append", default=[], help="a signal ignored from the start, as nohup does")
parser.add_argument("command", nargs=argparse.REMAINDER, help="the program and its arguments")
args = parser.parse_args()
TTY = args.tty

fcntl.ioctl(TTY, termios.TIOCSCTTY, 0)
for stop in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU):
    signal.signal(stop, signal.SIG_IGN)  # as a shell with job control does

if args.background is not None:
    input_read, input_write = os.pipe()
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    # As a shell starts a job: every signal at its default (Python itself
    # ignores SIGPIPE and SIGXFSZ, and an ignored signal stays ignored across exec).
    for number in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(number, signal.SIG_DFL)
    for name in args.ignore:
        signal.signal(getattr(signal, "SIG" + name), signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # a signal that dumps core must not leave a file
    if args.background is not None:
        os.dup2(input_read, 0)
        os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
    else:
        os.dup2(TTY, 0)
        os.dup2(TTY, 1)
    os.dup2(TTY, 2)
    os.execvp(args.command[0], args.command)

try:
    os.setpgid(pid, pid)
except OSError:
    pass  # the child got there first
if args.background is None:
    os.tcsetpgrp(TTY, pid)
else:
    os.close(input_read)
    os.write(input_write, args.background.encode())
    os.close(input_write)
print(pid, flush=True)
_, status = os.waitpid(pid, 0)
print(-os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status), flush=True)
