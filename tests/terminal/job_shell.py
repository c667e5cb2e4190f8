#!/usr/bin/env python3
"""Plays an interactive shell for one job, so that job control can be tested.

Started in a session of its own with the pseudo-terminal's slave open as
descriptor TTY, it makes that terminal its controlling terminal, starts PROGRAM (with its arguments) in a process
group of its own, in the foreground (tcsetpgrp) or in the background with
piped input, and prints two lines: the job's process id, and, once the job
has ended, its status as subprocess reports it (-N for signal N). On SIGUSR1
it takes the terminal back (its own group made foreground), as a shell does
when its job stops; on SIGUSR2 it gives it to the job again, as fg does
before it continues the job. A session
leader's own group is orphaned, and the kernel does not stop an orphaned
group, which is why the job runs as this process's child.

    job_shell.py --tty TTY [--background INPUT] [--ignore SIGNAL]... [--block SIGNAL]... [--hold-socket FD] [--stay]
                 PROGRAM [ARGUMENT]...
"""
import argparse
import os
import resource
import signal

from job_control import become_shell, start_job

parser = argparse.ArgumentParser()
parser.add_argument("--tty", type=int, required=True, help="the terminal's open descriptor")
parser.add_argument("--background", metavar="INPUT", help="run in the background with this piped input")
parser.add_argument("--ignore", action="append", default=[], help="a signal ignored from the start, as nohup does")
parser.add_argument("--block", action="append", default=[], help="a signal blocked from the start")
parser.add_argument("--hold-socket", type=int,
                    help="a Unix socket's descriptor: the job's calls are handed to the test over it")
parser.add_argument("--stay", action="store_true",
                    help="once the job has ended, stay until killed, keeping the session's terminal")
parser.add_argument("command", nargs=argparse.REMAINDER, help="the program and its arguments")
args = parser.parse_args()
TTY = args.tty

become_shell(TTY)
resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # a signal that dumps core must not leave a file
ignored = [getattr(signal, "SIG" + name) for name in args.ignore]
blocked = [getattr(signal, "SIG" + name) for name in args.block]
if args.background is None:
    pid = start_job(args.command, TTY, TTY, TTY, ignored, foreground=TTY, blocked=blocked, hold_socket=args.hold_socket)
else:
    input_read, input_write = os.pipe()
    pid = start_job(args.command, input_read, os.open(os.devnull, os.O_WRONLY), TTY, ignored, blocked=blocked,
                    hold_socket=args.hold_socket)
    os.close(input_read)
    os.write(input_write, args.background.encode())
    os.close(input_write)
if args.hold_socket is not None:
    os.close(args.hold_socket)  # the job's, not the shell's
TAKES, GIVES = signal.SIGUSR1, signal.SIGUSR2
ACTIONS = {TAKES: lambda: os.tcsetpgrp(TTY, os.getpgrp()), GIVES: lambda: os.tcsetpgrp(TTY, pid)}
# Taken one at a time, held until waited for: a Python handler tripped just
# before waitpid() sleeps would only run when the job ends, and a request
# sent then, at once after the last one was seen done, would be lost.
WAITED_FOR = {TAKES, GIVES, signal.SIGCHLD}
signal.pthread_sigmask(signal.SIG_BLOCK, WAITED_FOR)


def take_one_request():
    """Waits for the next of WAITED_FOR and does what it asks (SIGCHLD asks nothing)."""
    number = signal.sigwaitinfo(WAITED_FOR).si_signo
    if number in ACTIONS:
        ACTIONS[number]()


print(pid, flush=True)
while True:
    ended, status = os.waitpid(pid, os.WNOHANG)  # the job may have ended before SIGCHLD was held
    if ended:
        break
    take_one_request()
print(-os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status), flush=True)
while args.stay:
    take_one_request()
