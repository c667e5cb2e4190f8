#!/usr/bin/env python3
"""Makes the Windows installer with CPack and tries it under wine as a user would.

Every case runs in both scopes, for all users and for the current user
alone (chosen by /CurrentUser: under wine the user is an administrator), and
checks that the other scope is left as it was.

One install's life, each step checked as Windows would show it: a silent
install into the scope's own folder (the files, the registration under Apps
with its values' types, one Start-menu shortcut, PATH untouched, the version
fields, the icon and the manifest); the installed longadd.exe run with piped
input; an update without a switch, which must find the install and stay in
its scope and folder; a reinstall into another folder with /ADDTOPATH, which
must leave nothing of the first; and the quiet uninstall that Apps runs,
which must leave no file, shortcut, registry key or PATH entry.

Then what must harm nothing a user has, a table each: PATHs of several kinds
and lengths, each given back exactly after install, update and uninstall;
a folder holding the user's own files of the same names; a stray copy of the
uninstaller; uninstalling and updating while longadd.exe runs; unknown
switches; a registration pointing at another program's folder; and an
install in each scope at once.

And what must never pass for success or lend the installer's rights: a
folder that cannot be made, a file held open by another program and a
damaged installer, each said with its own status and the earlier install
left whole; folders refused or taken in one spelling; and an Uninstall.exe
put in the install's place, which the installer must never run.

The cases run side by side, each share in a wine prefix of its own made for
the run, with a wineserver of its own that stays until the share is done.
To run some of them alone, name their functions after --only. The cases
live in installer_cases_*.py, a module a theme, and what they stand on
(wine, the registry, PATH, waiting with a time limit) in installer_harness.py.

    windows_installer.py CPACK BUILD_DIR WINE PE_RESOURCES_EXE REGISTRY_VALUE_EXE HOMEPAGE_FILE VERSION
                         HOLD_FILE_EXE PLANTED_EXE PLANTED_PLAIN_EXE MAKE_SHORTCUT_EXE LONGADD_EXE
                         [--only SCENARIO...]
"""
import concurrent.futures
import ctypes
import fcntl
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import traceback

import installer_harness

installer_harness.configure(sys.argv[1:13])  # before the cases take its names
from installer_harness import (ARGUMENTS, OTHER_RELEASES, PATHS_BEFORE, PREFIX, SCOPES, STARTED, TIMEOUT, build_dir,
                               clean_up, finish, make_installer, make_installer_at, make_scopes, next_releases,
                               outcome, path_value, status_is, wine)
from installer_cases_life import (PATH_CASES, both_scopes, life_cycle, path_case, path_unreadable_at_uninstall,
                                  the_installer)
from installer_cases_users import (foreign_file_in_the_folder, forged_registration, planted_uninstaller,
                                   shared_folder, stray_uninstaller, tampered_location, users_shortcut)
from installer_cases_failures import (damaged_installer, failures_are_said, folder_spellings, repair,
                                      unknown_switches, while_running)
from installer_cases_releases import (first_release, later_release_unregistered, repairs_across_releases, second_release,
                                      updates_across_releases)
from installer_cases_at_once import one_at_a_time
from installer_cases_rights import asked_rights
from installer_cases_all_users import (file_named_like_the_private_folder, inside_a_profile, left_setup_folders,
                                       per_user_key_naming_the_install, users_copies_of_the_files)


SCENARIOS = [life_cycle, *[path_case(*row) for row in PATH_CASES], shared_folder, stray_uninstaller, while_running,
             unknown_switches, tampered_location, foreign_file_in_the_folder, path_unreadable_at_uninstall,
             both_scopes, failures_are_said, damaged_installer, folder_spellings, planted_uninstaller, repair,
             users_shortcut, first_release, second_release, one_at_a_time, forged_registration, asked_rights, updates_across_releases,
             repairs_across_releases, inside_a_profile, per_user_key_naming_the_install,
             file_named_like_the_private_folder, users_copies_of_the_files, later_release_unregistered,
             left_setup_folders]
# The cases that need the later releases' installers.
ACROSS_RELEASES = {updates_across_releases, repairs_across_releases, later_release_unregistered}
# The cases that take longest, longest first: each worker takes the next case as it is free.
LONGEST = [updates_across_releases, life_cycle, one_at_a_time, failures_are_said, repairs_across_releases, repair,
           while_running, forged_registration, first_release, unknown_switches]


# winemenubuilder, which each shortcut would start, could still hold a file open when the next step runs, and
# would write menu entries into $HOME.
WORKER_ENVIRONMENT = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")


def next_job(jobs_file):
    """The next case no worker has taken yet, from the list the runner wrote, or None once all are taken: the
    workers share one count beside the list, taken under a lock, so that each takes a case as it is free."""
    with open(jobs_file) as file:
        jobs = [int(line) for line in file]
    with open(jobs_file + ".taken", "r+") as file:
        fcntl.flock(file, fcntl.LOCK_EX)
        taken = int(file.read() or 0)
        file.seek(0)
        file.truncate()
        file.write(str(taken + 1))
    return jobs[taken] if taken < len(jobs) else None


ENDING_SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)
PR_SET_PDEATHSIG = 1


def end_by_signal(number, frame):
    """A signal that ends the run ends it through the finally blocks, which end what it started."""
    for each in ENDING_SIGNALS:
        signal.signal(each, signal.SIG_IGN)  # one ending at a time
    sys.exit(128 + number)


def end_with_the_parent(parent):
    """However its parent ends (a time limit, Ctrl+C, killed, even by SIGKILL), the kernel sends this process
    SIGTERM, which ends it through its finally blocks: the runner's end its workers, a worker's its wineserver
    and every program of its prefix with it, a hung longadd.exe and wine's services included. parent: the
    process that started this one, as known from outside, for a parent that ended before the request."""
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_PDEATHSIG)")
    if os.getppid() != parent:
        sys.exit("windows_installer.py: its parent ended as it started")


def worker(installer, jobs_file, number, others):
    """Runs cases, taken one at a time from the runner's list as it is free, in the prefix of its own that
    WINEPREFIX names, with a wineserver that stays until it ends; worker 0 also looks at the installer file.
    others: the later releases' installers, as "NAME=VERSION=PATH"."""
    for other in others:
        name, release, path = other.split("=", 2)
        OTHER_RELEASES[name] = (release, path)
    signal.signal(signal.SIGINT, end_by_signal)  # in a session of its own: only sent on purpose
    results = []
    try:
        # A server that outlives each wine call, so that none waits for the last one to go; it ends a minute
        # after the last program of its prefix, should this worker be killed before its finally.
        subprocess.run(["wineserver", "-p60"], check=True, timeout=TIMEOUT)
        # Its output to nowhere: wine's services, which it starts, would hold a pipe open as long as they run.
        # Under load wineboot now and then fails to make the prefix: once more, as for any wine start.
        for attempt in range(2):
            booted = subprocess.run([wine, "wineboot"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=600)
            if booted.returncode == 0:
                break
            print(f"{os.path.basename(PREFIX)}: wineboot ended with {booted.returncode}; once more", flush=True)
        results.append(outcome(f"wine prefix {os.path.basename(PREFIX)} made", status_is(booted, 0, "wineboot")))
        SCOPES[:] = make_scopes()
        for scope in SCOPES:
            PATHS_BEFORE[scope.hive] = path_value(scope)
        assert PATHS_BEFORE["HKLM"], "no system PATH to compare with"
        print(f"{os.path.basename(PREFIX)}: made in {time.monotonic() - STARTED:.0f} s", flush=True)
        if number == 0:
            results += the_installer(installer)
        done = 0
        while (job := next_job(jobs_file)) is not None:
            done += 1
            scenario, scope = SCENARIOS[job // 2], SCOPES[job % 2]
            try:
                results += scenario(installer, scope)
            except Exception:  # the case fails; the rest of the share still runs
                results.append(outcome(f"{scope}: {scenario.__name__} ended early", [traceback.format_exc()]))
            finally:
                clean_up()
        print(f"{os.path.basename(PREFIX)}: its {done} cases done in {time.monotonic() - STARTED:.0f} s",
              flush=True)
    except Exception:  # the prefix could not be set up: its cases are not run, and that fails
        results.append(outcome(f"{os.path.basename(PREFIX)} set up for its cases", [traceback.format_exc()]))
    finally:
        subprocess.run(["wineserver", "-k"], timeout=TIMEOUT)  # every program of the prefix with it
    return results


def main(only):
    """Makes the installer, then runs every case of both scopes (or those whose scenario is named in only) in
    prefixes of their own, side by side, and reports what each found."""
    with tempfile.TemporaryDirectory(dir=build_dir, prefix="installer-test-") as work:
        installer = make_installer(work)
        results = [outcome("CPack makes the installer", [] if installer else ["no installer made"])]
        if not installer:
            return results
        jobs = [job for job in range(2 * len(SCENARIOS)) if not only or SCENARIOS[job // 2].__name__ in only]
        # The longest first, so that the workers end at about the same time.
        jobs.sort(key=lambda job: LONGEST.index(SCENARIOS[job // 2]) if SCENARIOS[job // 2] in LONGEST
                  else len(LONGEST))
        jobs_file = os.path.join(work, "jobs.txt")
        with open(jobs_file, "w") as file:
            file.write("".join(f"{job}\n" for job in jobs))
        with open(jobs_file + ".taken", "w") as file:
            file.write("0")
        # The later releases' installers, built side by side, where a case needs them.
        others = []
        if any(SCENARIOS[job // 2] in ACROSS_RELEASES for job in jobs):
            with concurrent.futures.ThreadPoolExecutor() as pool:
                made = {name: pool.submit(make_installer_at, release, work)
                        for name, release in next_releases().items()}
            for name, release in next_releases().items():
                path, why = made[name].result()
                results.append(outcome(f"the installer of the {name} release, {release}, made", [why] if why else []))
                if not path:
                    return results
                others.append(f"{name}={release}={path}")
        count = max(1, min(len(jobs), 6, len(os.sched_getaffinity(0))))  # the cores it may run on
        workers = []
        for number in range(count):
            prefix = os.path.join(work, f"prefix-{number}")
            os.mkdir(prefix)
            # Each starts its own case lines and tally; its output is read whole once it has ended.
            log = open(os.path.join(work, f"worker-{number}.log"), "w+b")
            workers.append((subprocess.Popen([sys.executable, __file__, *ARGUMENTS, "--worker", installer, jobs_file,
                                              str(number), *others],
                                             env=WORKER_ENVIRONMENT | {"WINEPREFIX": prefix,
                                                                       "LONGADD_INSTALLER_RUNNER": str(os.getpid())},
                                             stdout=log, stderr=subprocess.STDOUT, start_new_session=True), log))
        try:
            statuses = [process.wait() for process, log in workers]
        finally:
            # Ended from outside: the workers end their prefixes before the folder holding them goes.
            for process, log in workers:
                if process.poll() is None:
                    process.terminate()
            for process, log in workers:
                try:
                    process.wait(timeout=TIMEOUT)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
        for number, (process, log) in enumerate(workers):
            status = statuses[number]
            log.seek(0)
            text = log.read().decode(errors="replace")
            log.close()
            lines = text.splitlines()
            tally = [line for line in lines if re.fullmatch(r"\d+ passed, \d+ failed.*", line)]
            # The worker's closing tally is this report's to give.
            print("\n".join(line for line in lines if line not in tally))
            results += [line.startswith("ok: ") for line in lines if line.startswith(("ok: ", "FAILED: "))]
            if status not in (0, 1) or len(tally) != 1:
                results.append(outcome(f"the cases in prefix-{number} ran to their end",
                                       [f"it ended with status {status} and {len(tally)} closing tallies"]))
    return results


if __name__ == "__main__":
    for ending in ENDING_SIGNALS[:2]:  # SIGINT ends it as KeyboardInterrupt, through the same finally blocks
        signal.signal(ending, end_by_signal)
    # The runner's parent is ctest's, or whoever started it; a worker's the runner, which names itself.
    end_with_the_parent(int(os.environ.get("LONGADD_INSTALLER_RUNNER", os.getppid())))
    if sys.argv[13:14] == ["--worker"]:
        finish(worker(sys.argv[14], sys.argv[15], int(sys.argv[16]), sys.argv[17:]))
    only = set(sys.argv[14:]) if sys.argv[13:14] == ["--only"] else set()
    finish(main(only))
