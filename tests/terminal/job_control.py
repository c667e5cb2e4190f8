"""What a shell with job control does, for the test scripts that play one:
take a terminal as the controlling one, start a job in a process group of its
own, and, for tests that widen the windows between system calls, run a job
slowed down under strace."""
import fcntl
import os
import signal
import termios

import held_calls

STOP_SIGNALS = (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU)


def become_shell(tty):
    """Makes the terminal open as descriptor tty the controlling terminal of
    this session leader, and ignores the stop signals, as a shell does."""
    fcntl.ioctl(tty, termios.TIOCSCTTY, 0)
    for number in STOP_SIGNALS:
        signal.signal(number, signal.SIG_IGN)


def start_job(command, stdin, stdout, stderr, ignored=(), foreground=None, blocked=(), hold_socket=None):
    """Starts command in a process group of its own on the given descriptors,
    every signal at its default but those in ignored, and those in blocked
    blocked; returns its process id.
    With foreground, the terminal open as that descriptor, the job's group is
    made the terminal's foreground group, as a shell does: in the child before
    the exec, so that the job never reads from the background, and in the
    parent, so that the shell knows it is done before it goes on.
    With hold_socket, a connected Unix socket's descriptor, the job hands its
    calls over to the test that holds the other end (held_calls.py)."""
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        if foreground is not None:
            os.tcsetpgrp(foreground, os.getpid())  # SIGTTOU is still ignored here
        # Python itself ignores SIGPIPE and SIGXFSZ, and an ignored signal
        # stays ignored across exec.
        for number in STOP_SIGNALS + (signal.SIGPIPE, signal.SIGXFSZ):
            signal.signal(number, signal.SIG_DFL)
        for number in ignored:
            signal.signal(number, signal.SIG_IGN)
        signal.pthread_sigmask(signal.SIG_BLOCK, blocked)  # kept across exec too
        for target, source in ((0, stdin), (1, stdout), (2, stderr)):
            os.dup2(source, target)
        for source in {stdin, stdout, stderr} - {0, 1, 2}:
            os.close(source)  # the job gets its three streams and nothing else, as from a shell
        if hold_socket is not None:
            held_calls.install_in_this_process(hold_socket)  # the last step: from here on the calls are handed over
        os.execvp(command[0], command)
    try:
        os.setpgid(pid, pid)
    except OSError:
        pass  # the child got there first
    if foreground is not None:
        os.tcsetpgrp(foreground, pid)
    return pid


def slowed(command, delay_us, calls="all"):
    """command under strace, every system call it makes (or those named in
    calls, as strace's -e inject takes them) delayed by delay_us. With -DDD
    strace runs apart, in a session of its own, so that the job is the
    program itself. LeakSanitizer, in a sanitized build, refuses to run
    under a tracer, so it is turned off there."""
    return ["strace", "-DDD", "-o", os.devnull, "-E", f"ASAN_OPTIONS={asan_options_without_leak_check()}",
            "-e", f"inject={calls}:delay_enter={delay_us}", "--", *command]


def asan_options_without_leak_check():
    """ASAN_OPTIONS as set, with LeakSanitizer off: it refuses to run under a
    tracer, and it needs descriptors of its own at the end."""
    return (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
