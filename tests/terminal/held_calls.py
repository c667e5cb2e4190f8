"""Holding a job at one of its system calls, with no tracer: so that a stop can land at that very moment.

A seccomp filter that the job installs just before its exec (install_in_this_process()) hands each call named
in NUMBERS to the test as a user notification. The test's Supervisor lets every one through at once, but for
the one it was told to hold, which waits until released. Once the supervisor has it, only a signal that kills
cuts that wait short: a SIGSTOP sent meanwhile takes effect once the call, released, has been made, so the job
stops just after that call and before its next one, as it could at any moment. Unlike strace, nothing traces
the job: /proc shows it stopped only when it is stopped, and its parent, the playing shell, sees its stops as
a shell does.

Which call to hold is counted from a trigger: the first call that matches it is call 0, and every call
handed over after it counts on. Linux only, and the machine's own programs only (under qemu-user the calls
would be the emulator's).
"""
import ctypes
import fcntl
import os
import select
import socket
import struct
import threading

MACHINE = os.uname().machine
# The calls handed over, by machine: those the key wait makes between the terminal's steps. Their
# numbers, and the seccomp call's own, are the kernel's for the machine.
NUMBERS = {
    "x86_64": {"read": 0, "write": 1, "close": 3, "poll": 7, "rt_sigprocmask": 14, "ioctl": 16, "getpgrp": 111,
               "getpgid": 121, "rt_sigpending": 127, "getitimer": 36, "exit_group": 231, "ppoll": 271},
    "aarch64": {"read": 63, "write": 64, "close": 57, "rt_sigprocmask": 135, "ioctl": 29, "getpgid": 155,
                "rt_sigpending": 136, "getitimer": 102, "exit_group": 94, "ppoll": 73},
}.get(MACHINE)
SECCOMP_CALL = {"x86_64": 317, "aarch64": 277}.get(MACHINE)
AUDIT_ARCH = {"x86_64": 0xC000003E, "aarch64": 0xC00000B7}.get(MACHINE)
NAMES = {number: name for name, number in (NUMBERS or {}).items()}
# SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV came with Linux 5.19.
KERNEL = tuple(int(part) for part in os.uname().release.split("-")[0].split(".")[:2])
AVAILABLE = NUMBERS is not None and KERNEL >= (5, 19)

PR_SET_NO_NEW_PRIVS = 38
SECCOMP_SET_MODE_FILTER = 1
SECCOMP_FILTER_FLAG_NEW_LISTENER = 1 << 3
SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV = 1 << 5  # Linux 5.19
SECCOMP_RET_ALLOW = 0x7FFF0000
SECCOMP_RET_USER_NOTIF = 0x7FC00000
SECCOMP_USER_NOTIF_FLAG_CONTINUE = 1
# struct seccomp_notif: id, pid, flags, then struct seccomp_data: nr, arch, instruction pointer, six arguments.
NOTIF = struct.Struct("=QIIiIQ6Q")
# struct seccomp_notif_resp: id, val, error, flags.
NOTIF_RESP = struct.Struct("=QqiI")
# _IOWR('!', 0 or 1, the struct), as the kernel's generic ioctl numbers are made.
NOTIF_RECV = (3 << 30) | (NOTIF.size << 16) | (ord("!") << 8) | 0
NOTIF_SEND = (3 << 30) | (NOTIF_RESP.size << 16) | (ord("!") << 8) | 1
# Classic BPF: load a word of struct seccomp_data, compare and jump, return.
BPF_LD_W_ABS, BPF_JEQ_K, BPF_RET_K = 0x20, 0x15, 0x06
# A trigger that every call matches.
ANY_CALL = ("any", {})


def filter_program():
    """Every call of NUMBERS to the listener, all else allowed; calls of another machine's ABI allowed."""
    numbers = sorted(NUMBERS.values())
    count = len(numbers)
    code = [(BPF_LD_W_ABS, 0, 0, 4), (BPF_JEQ_K, 0, count + 1, AUDIT_ARCH), (BPF_LD_W_ABS, 0, 0, 0)]
    code += [(BPF_JEQ_K, count - at, 0, number) for at, number in enumerate(numbers)]
    code += [(BPF_RET_K, 0, 0, SECCOMP_RET_ALLOW), (BPF_RET_K, 0, 0, SECCOMP_RET_USER_NOTIF)]
    return b"".join(struct.pack("=HBBI", *instruction) for instruction in code), len(code)


def install_in_this_process(socket_fd):
    """In the job, just before its exec: installs the filter and sends its listener over the connected Unix
    socket socket_fd, then closes both, so that the job keeps no descriptor of them. Raises OSError when the
    kernel refuses the filter."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_NO_NEW_PRIVS)")
    code, length = filter_program()
    instructions = ctypes.create_string_buffer(code, len(code))
    program = struct.pack("=HxxxxxxQ", length, ctypes.addressof(instructions))
    listener = libc.syscall(ctypes.c_long(SECCOMP_CALL), ctypes.c_long(SECCOMP_SET_MODE_FILTER),
                            ctypes.c_long(SECCOMP_FILTER_FLAG_NEW_LISTENER | SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV),
                            ctypes.c_char_p(program))
    if listener < 0:
        raise OSError(ctypes.get_errno(), "seccomp(SECCOMP_SET_MODE_FILTER)")
    with socket.socket(fileno=socket_fd) as channel:
        socket.send_fds(channel, [b"l"], [listener])
    os.close(listener)  # a call handed over: the supervisor has the listener by now, and answers it


class Call:
    """One call as the listener handed it over."""

    def __init__(self, data):
        self.id, self.pid, _, self.number, _, _, *self.args = NOTIF.unpack(data)
        self.name = NAMES.get(self.number, str(self.number))

    def matches(self, name, args):
        return name in (self.name, ANY_CALL[0]) and all(self.args[at] == value for at, value in args.items())

    def __str__(self):
        """Its name and the arguments that tell it apart, as the same in every run (no addresses)."""
        shown = {"read": (0, 2), "write": (0, 2), "close": (0,), "ioctl": (0, 1), "poll": (1, 2), "ppoll": (1,),
                 "rt_sigprocmask": (0,), "getpgid": (0,), "exit_group": (0,)}.get(self.name, ())
        return f"{self.name}({', '.join(hex(self.args[at]) for at in shown)})"


class Supervisor:
    """Answers the job's handed-over calls from a thread of its own. trigger is (name, {argument index:
    value}), or None to count nothing until arm() is called; hold_at, when given, the number of the call to
    hold, counted from the trigger's first match as 0; failing, when given, (name, {argument index: value},
    errno): every call that matches it fails with that error instead of being made. calls_after lists, as
    text, every call from the trigger on."""

    def __init__(self, channel, trigger, hold_at=None, failing=None):
        self.lock = threading.Lock()  # arm() against the thread
        self.channel = channel
        self.trigger = trigger
        self.hold_at = hold_at
        self.failing = failing
        self.calls_after = []
        self.held_call = None
        self.held = threading.Event()
        self.ended = threading.Event()  # every process of the job gone, or the listener never came
        self.listener = None
        self.closing = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def respond(self, call):
        if self.failing and call.matches(*self.failing[:2]):
            response = NOTIF_RESP.pack(call.id, 0, -self.failing[2], 0)
        else:
            response = NOTIF_RESP.pack(call.id, 0, 0, SECCOMP_USER_NOTIF_FLAG_CONTINUE)
        try:
            os_ioctl(self.listener, NOTIF_SEND, response)
        except OSError:
            pass  # cut short before it was answered (a signal that kills): nothing to answer

    def serve(self):
        try:
            if not select.select([self.channel], [], [], 10)[0]:
                return
            _, descriptors, _, _ = socket.recv_fds(self.channel, 1, 1)
            if not descriptors:
                return
            self.listener = descriptors[0]
            waiting = select.poll()
            waiting.register(self.listener, select.POLLIN)
            while not self.closing:
                events = waiting.poll(100)
                if not events:
                    continue
                if events[0][1] & (select.POLLHUP | select.POLLERR):
                    return
                try:
                    call = Call(os_ioctl(self.listener, NOTIF_RECV, bytes(NOTIF.size)))
                except OSError:
                    continue  # gone before it was received
                with self.lock:
                    if self.calls_after or (self.trigger is not None and call.matches(*self.trigger)):
                        self.calls_after.append(str(call))
                        if len(self.calls_after) - 1 == self.hold_at and self.held_call is None:
                            self.held_call = call
                            self.held.set()
                            continue
                self.respond(call)
        finally:
            self.ended.set()

    def arm(self, trigger, hold_at=None):
        """Counts afresh from the next call that matches trigger, holding call hold_at; best called while the
        job is stopped, so that where the count starts is known."""
        with self.lock:
            self.trigger = trigger
            self.hold_at = hold_at
            self.calls_after = []
            self.held_call = None
            self.held.clear()

    def wait_held(self, timeout):
        """Whether the call to hold was reached within timeout seconds (not when the job ended first)."""
        while not self.held.wait(0.01):
            if self.ended.is_set() or timeout <= 0:
                return self.held.is_set()
            timeout -= 0.01
        return True

    def release(self):
        if self.held_call is not None:
            self.respond(self.held_call)

    def close(self):
        self.closing = True
        self.thread.join()
        self.channel.close()
        if self.listener is not None:
            os.close(self.listener)


def os_ioctl(descriptor, request, argument):
    """ioctl() on a buffer of the given bytes, which the kernel fills in; returns them as it left them."""
    buffer = bytearray(argument)
    fcntl.ioctl(descriptor, request, buffer, True)
    return bytes(buffer)
