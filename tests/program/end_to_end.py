#!/usr/bin/env python3
"""Runs the built longadd as a user's shell would, with piped standard input.

Each run starts in a new session with no controlling terminal, so the closing
key wait ends at once instead of waiting on the terminal of whoever runs the
tests. With --emulator the program runs through it (qemu-user for a
cross-built longadd, wine for longadd.exe). With --wine, for longadd.exe,
the program's CR LF line ends are folded to LF before comparing, and the
input and output failure cases, which need POSIX descriptors, are left out.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

import dialogue_texts
from report import finish, outcome

TIMEOUT = 60


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--homepage-file", required=True, help="the banner's address, as the build wrote it")
    parser.add_argument("--emulator", default="", help="command that runs the program, e.g. qemu-aarch64-static")
    parser.add_argument("--wine", action="store_true", help="the program is longadd.exe, run under wine")
    parser.add_argument("program")
    return parser.parse_args()


ARGS = parse_args()
COMMAND = ARGS.emulator.split() + [ARGS.program]
ON_WINE = ARGS.wine
HOMEPAGE = dialogue_texts.read_homepage(ARGS.homepage_file)
BANNER = dialogue_texts.banner(HOMEPAGE)
FIRST = dialogue_texts.FIRST_PROMPT


def result(digits):
    return dialogue_texts.piped_run(HOMEPAGE, digits)


def warning(which):
    return b"longadd: number %d holds characters other than digits; the sum shown is not the sum of what was typed\n" % which


CANNOT_READ = b"longadd: cannot read the input\n"


def fold(data):
    return data.replace(b"\r\n", b"\n") if ON_WINE else data


def run(stdin_bytes, **redirects):
    return subprocess.run(COMMAND, input=stdin_bytes, capture_output=not redirects,
                          start_new_session=True, timeout=TIMEOUT, **redirects)


# name, standard input, standard output, standard error, exit status
CASES = [
    ("main path", b"123\n456\n", result(b"579"), b"", 0),
    ("two words on one line", b"12 34\n", result(b"46"), b"", 0),
    ("empty lines first", b"\n\n\n123\n\n456\n", result(b"579"), b"", 0),
    ("CR LF line ends", b"123\r\n456\r\n", result(b"579"), b"", 0),
    ("no input at all", b"", result(b""), b"", 0),
    ("input ends at the second prompt", b"123\n", result(b"123"), b"", 0),
    ("a NUL ends the input", b"12\x0034\n", result(b"12"), b"", 0),
    ("99 nines twice", b"9" * 99 + b" " + b"9" * 99, result(b"1" + b"9" * 98 + b"8"), b"", 0),
    ("a number too long", b"1" * 100 + b"\n2\n", BANNER + FIRST,
     b"longadd: number 1 is longer than 99 characters\n", 1),
    ("characters other than digits are warned about", b"1,234\n+5\n", result(b"1023"), warning(1) + warning(2), 0),
    ("a byte-order mark first, as a Windows editor saves", b"\xef\xbb\xbf12\r\n34\r\n", result(b"46"), b"", 0),
]


def check(name, condition, detail=""):
    return outcome(name, [] if condition else [detail])


def transcripts():
    results = []
    for name, stdin_bytes, out, err, status in CASES:
        done = run(stdin_bytes)
        results.append(check(name, (fold(done.stdout), fold(done.stderr), done.returncode) == (out, err, status),
                             f"got {(done.stdout, done.stderr, done.returncode)!r}"
                             f"\n  not {(out, err, status)!r}"))
    return results


def redirected_to_a_file():
    with tempfile.TemporaryFile() as file:
        done = run(b"123 456\n", stdout=file, stderr=subprocess.PIPE)
        file.seek(0)
        return [check("output redirected to a file holds exactly the dialogue",
                      (fold(file.read()), done.stderr, done.returncode) == (result(b"579"), b"", 0))]


def endless_word():
    """A word that never ends is refused at its 100th character, not read for ever."""
    process = subprocess.Popen(COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)

    def feed():
        try:
            while True:
                process.stdin.write(b"1" * 65536)
        except (BrokenPipeError, ValueError, OSError):
            pass

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    try:
        status = process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return [check("an endless word is refused in bounded time", False, f"still reading after {TIMEOUT} s")]
    err = process.stderr.read()
    return [check("an endless word is refused in bounded time",
                  (status, fold(err)) == (1, b"longadd: number 1 is longer than 99 characters\n"),
                  repr((status, err)))]


def input_failures():
    results = []
    directory = os.open("/", os.O_RDONLY)
    try:
        done = run(None, stdin=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    finally:
        os.close(directory)
    results.append(check("standard input a directory is a read error, not the end",
                         (done.stdout, done.stderr, done.returncode) == (BANNER + FIRST, CANNOT_READ, 1),
                         repr((done.stdout, done.stderr, done.returncode))))

    done = subprocess.run(["sh", "-c", 'exec "$@" <&-', "sh"] + COMMAND, capture_output=True,
                          start_new_session=True, timeout=TIMEOUT)
    results.append(check("a closed standard input is a read error", (done.stderr, done.returncode) == (CANNOT_READ, 1),
                         repr((done.stderr, done.returncode))))
    return results


def output_failures():
    results = []
    with open("/dev/full", "wb") as full:
        done = run(b"1 2\n", stdout=full, stderr=subprocess.PIPE)
    results.append(check("a full disk is reported", done.returncode == 1
                         and done.stderr == b"longadd: cannot write the output\n", repr((done.returncode, done.stderr))))

    done = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh"] + COMMAND, input=b"1 2\n",
                          stderr=subprocess.PIPE, start_new_session=True, timeout=TIMEOUT)
    results.append(check("a closed standard output is reported", done.returncode == 1
                         and done.stderr == b"longadd: cannot write the output\n", repr((done.returncode, done.stderr))))

    # The reader is gone before the first write: the program must end, not hang, and not claim success.
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        done = run(b"1 2\n", stdout=write_end, stderr=subprocess.PIPE)
    finally:
        os.close(write_end)
    results.append(check("a vanished reader ends the program with a failure", done.returncode != 0,
                         repr(done.returncode)))
    return results


if __name__ == "__main__":
    finish(transcripts() + redirected_to_a_file() + endless_word()
           + (input_failures() + output_failures() if not ON_WINE else []))
