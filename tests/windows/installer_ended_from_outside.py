#!/usr/bin/env python3
"""The installer test ended from outside, as a time limit, Ctrl+C or a killed parent ends it, while a case
keeps longadd.exe waiting for its input: its workers, their wineservers and every wine program they started
must end with it, within seconds.

    installer_ended_from_outside.py ARGUMENTS...    (those of windows_installer.py)
"""
import concurrent.futures
import glob
import ntpath
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

from polling import wait_until
from report import finish, outcome

HERE = os.path.dirname(os.path.abspath(__file__))
LIMIT = 15  # seconds
# The line while_running reports once longadd.exe has ended, after the moment the test is ended at: in a
# worker's log (which a killed runner leaves), it shows that the case went on after its runner was killed.
CASE_WENT_ON = "once it has ended, the uninstall goes through"
ENDINGS = [("SIGTERM, as ctest's time limit and kill send it", signal.SIGTERM),
           ("SIGINT, as Ctrl+C sends it", signal.SIGINT),
           ("SIGKILL, which the test cannot catch", signal.SIGKILL)]


def marked_by(runner):
    """The processes the runner's workers started, found by the mark each worker hands on in its environment;
    each as its environment's variables and its command line's words."""
    mark = f"LONGADD_INSTALLER_RUNNER={runner}".encode()
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/environ", "rb") as file:
                variables = file.read().split(b"\0")
            if mark not in variables:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as file:
                found.append((variables, file.read().decode(errors="replace").split("\0")))
        except OSError:
            continue  # gone, or not a process
    return found


def started_by(runner):
    """The command lines of the processes the runner's workers started, each as its words."""
    return [words for variables, words in marked_by(runner)]


def work_folder(runner):
    """The runner's own folder, which holds its workers' prefixes: from a worker's WINEPREFIX."""
    for variables, words in marked_by(runner):
        for variable in variables:
            if found := re.fullmatch(rb"WINEPREFIX=(.*)/prefix-\d+", variable):
                return os.fsdecode(found.group(1))
    return None


def ended_by(name, number):
    runner = subprocess.Popen([sys.executable, os.path.join(HERE, "windows_installer.py"), *sys.argv[1:],
                               "--only", "while_running"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    problems = []
    try:
        # The moment that matters: longadd.exe started by the case, which would wait for ever.
        if not wait_until(lambda: any(ntpath.basename(words[0]).lower() == "longadd.exe"
                                          for words in started_by(runner.pid)), timeout=180,
                          interval=0.2):
            return outcome(f"ended by {name}", ["longadd.exe never ran in the test's prefixes within 180 s"])
        work = work_folder(runner.pid)
        runner.send_signal(number)
        sent = time.monotonic()
        runner.wait(timeout=180)
        # Well before the case itself would have ended.
        if not wait_until(lambda: not started_by(runner.pid), timeout=LIMIT, interval=0.2):
            problems.append(f"still running after {LIMIT} s: " +
                            "; ".join(" ".join(words) for words in started_by(runner.pid)))
        print(f"ended by {name}: all of it gone in {time.monotonic() - sent:.1f} s")
    finally:
        if runner.poll() is None:
            runner.kill()
            runner.wait()
    if number != signal.SIGKILL and work and os.path.exists(work):
        problems.append(f"its folder {work} is left behind")
    for log in glob.glob(os.path.join(work or "", "worker-*.log")):
        with open(log, errors="replace") as file:
            if CASE_WENT_ON in file.read():
                problems.append(f"its case went on after the runner was ended: {os.path.basename(log)}")
    if work:
        shutil.rmtree(work, ignore_errors=True)  # what a killed runner could not remove
    return outcome(f"ended by {name}: nothing of it runs on", problems)


if __name__ == "__main__":
    # Side by side: each runner has its folder and prefixes.
    with concurrent.futures.ThreadPoolExecutor() as pool:
        finish(list(pool.map(lambda ending: ended_by(*ending), ENDINGS)))
