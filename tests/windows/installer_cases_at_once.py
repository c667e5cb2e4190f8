"""Runs that meet: two installers started together must not both go ahead, or one install would be left
unregistered or lose what its registration records."""
import os
import subprocess

from installer_harness import (INSTALLED_FILES, PATHS_BEFORE, TEST_ROOT, TIMEOUT, files_in, outcome, path_entries,
                               path_value, registry, status_is, uninstall, unix_path, wine)
from installer_cases_life import added_to_path_recorded

TRIES = int(os.environ.get("LONGADD_TEST_TRIES", "3"))
BUSY = 9  # another longadd installer or uninstaller is running
HELD = 2  # a file of the install is open in another program


def together(*commands):
    """Starts the commands at once under wine and waits for each: their exit statuses, in order."""
    processes = [subprocess.Popen([wine, *command], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True) for command in commands]
    return [process.wait(timeout=TIMEOUT) for process in processes]


def one_at_a_time(installer, scope):
    """Two silent installs started together, into two folders and into one with /ADDTOPATH, a few times: one goes
    ahead and the other ends with 9 having changed nothing, or, where they did not meet, both go through one
    after the other; either way one install, whole and registered with what it did, and nothing of the other."""
    results = []
    for what, folders, switches in (("into two folders", (TEST_ROOT + "-a", TEST_ROOT + "-b"), []),
                                    ("into one folder with /ADDTOPATH", (TEST_ROOT, TEST_ROOT), ["/ADDTOPATH"])):
        problems = []
        for attempt in range(TRIES):
            statuses = together(*[[installer, "/S", scope.switch, *switches, f"/D={folder}"] for folder in folders])
            # The second to run may also find a file of the first one's install still held open for a moment
            # (under wine, by its services), and refuse with 2 before it changes anything.
            if 0 not in statuses or sorted(statuses)[1] not in (0, HELD, BUSY):
                problems.append(f"try {attempt + 1}: statuses {statuses}, not 0 and {BUSY} (or 0 twice, or 0 and "
                                f"{HELD})")
            location = (registry(scope.uninstall_key) or {}).get("InstallLocation", ("", ""))[1]
            if location not in folders or INSTALLED_FILES - files_in(unix_path(location)):
                problems.append(f"try {attempt + 1}: registered {location!r}, holding "
                                f"{sorted(files_in(unix_path(location))) if location else 'nothing'}")
                break
            left = [folder for folder in set(folders) - {location} if files_in(unix_path(folder)) & INSTALLED_FILES]
            if left:
                problems.append(f"try {attempt + 1}: longadd's files left unregistered in {left}")
            added = 2 if PATHS_BEFORE[scope.hive] is None else 1  # 2: into a PATH value made for it
            if switches and (added_to_path_recorded(scope) != added or location.lower() not in path_entries(scope)):
                problems.append(f"try {attempt + 1}: AddedToPath {added_to_path_recorded(scope)}, PATH "
                                f"{'holds' if location.lower() in path_entries(scope) else 'lacks'} the folder")
            problems += status_is(uninstall(location), 0, f"try {attempt + 1}: uninstall")
            if path_value(scope) != PATHS_BEFORE[scope.hive]:
                problems.append(f"try {attempt + 1}: PATH not given back by the uninstall")
                break
        results.append(outcome(f"{scope}: two installs started together {what}, {TRIES} times: one goes ahead, "
                               f"the other ends with {BUSY}, and one install is registered whole", problems))
    return results
