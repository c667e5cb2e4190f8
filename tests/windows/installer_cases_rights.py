"""Which runs ask for rights: the installer and the uninstaller run as invoked, a run for the current user never
starts an elevated copy of itself, and a run for all users does its work in one and ends with its exit code."""
import os
import re
import threading
import time

from installer_harness import (SCOPES, TEST_ROOT, TIMEOUT, files_in, outcome, prefix_command_lines, quiet_uninstall,
                               registry, resources, run, status_is, uninstall, unix_path, wine)
from installer_cases_users import put_users_files

ELEVATED = b"/ELEVATED"  # how the copy started elevated knows itself


class ElevatedCopies:
    """The programs of this prefix started as an elevated copy while in the with block (their command lines, and
    the programs themselves as Windows names them), and where each helper ran from."""

    def __enter__(self):
        self.seen, self.programs, self.helpers, self.done = set(), set(), set(), threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()
        return self

    def watch(self):
        while not self.done.is_set():
            for words in prefix_command_lines():
                line = b" ".join(words)
                if ELEVATED in line:
                    self.seen.add(line.decode(errors="replace"))
                    if re.match(rb"[A-Za-z]:\\", words[0]):  # not wine's own loader, which starts it
                        self.programs.add(words[0].decode(errors="replace"))
                if words and words[0].lower().endswith(b"install_helper.exe"):
                    self.helpers.add(words[0].decode(errors="replace"))
            time.sleep(0.005)

    def __exit__(self, *exception):
        self.done.set()
        self.thread.join(timeout=TIMEOUT)


PRIVATE = "C:\\Program Files\\longadd setup "  # the elevated copy's own folder for its files


def private_files(copies, elevating):
    """The elevated copy runs its helper from a folder of its own in Program Files, which only administrators can
    write, never from the user's temporary folder; a run for the current user has no such folder; none is left."""
    private = [path for path in copies.helpers if path.lower().startswith(PRIVATE.lower())]
    problems = [] if bool(private) == elevating else [f"the helpers ran from {sorted(copies.helpers)}"]
    left = [name for name in os.listdir(unix_path("C:\\Program Files")) if name.startswith("longadd setup")
            and not going_at_restart("C:\\Program Files\\" + name)]
    if left:
        problems.append(f"left in Program Files: {left}")
    return problems


def going_at_restart(folder):
    """Whether the folder and all it holds are to be deleted when Windows next starts (as the uninstaller's worker
    leaves its own file, which cannot go while it runs)."""
    values = registry(r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager") or {}
    kind, text = values.get("PendingFileRenameOperations", ("", ""))
    # Pairs of source and target, each \??\PATH; an empty target deletes the source.
    words = text.split("\\0")
    pending = {words[i][4:].rstrip("\\").lower() for i in range(0, len(words) - 1, 2)
               if words[i].startswith("\\??\\") and words[i + 1] == ""}
    inside = [os.path.join(root, name) for root, folders, files in os.walk(unix_path(folder)) for name in files + folders]
    return folder.lower() in pending and all(
        (folder + "\\" + os.path.relpath(path, unix_path(folder)).replace("/", "\\")).lower() in pending
        for path in inside)


def started_from(copies, folder):
    """The uninstall's elevated runs are the install's own Uninstall.exe and its copy in a private folder, each in
    a folder only administrators can write, never a copy in the user's temporary folder, which any program of the
    user's could replace before it starts."""
    others = {program for program in copies.programs
              if program.lower() != f"{folder}\\Uninstall.exe".lower() and not program.lower().startswith(PRIVATE.lower())}
    problems = [f"elevated runs of {sorted(others)}"] if others else []
    if f"{folder}\\Uninstall.exe".lower() not in {program.lower() for program in copies.programs}:
        problems.append(f"the install's own Uninstall.exe was not the one elevated: {sorted(copies.programs)}")
    return problems


def asked_rights(installer, scope):
    """The manifests ask for no rights; a run for the current user starts no elevated copy; one for all users, the
    install and the uninstall, does, and ends with the copy's exit code (4 here, which only the copy can tell)."""
    results = []
    if scope is SCOPES[0]:
        _, manifest = resources(installer)
        problems = [] if 'level="asInvoker"' in manifest else [f"the installer's manifest: {manifest!r}"]
        results.append(outcome("the installer's manifest asks to run as invoked", problems))
    folder = TEST_ROOT
    with ElevatedCopies() as copies:
        problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, "install")
    _, manifest = resources(folder + "\\Uninstall.exe")
    if 'level="asInvoker"' not in manifest or 'name="longadd.longadd.setup"' not in manifest:
        problems.append(f"Uninstall.exe's manifest: {manifest!r}")
    elevating = scope is SCOPES[0]
    if bool(copies.seen) != elevating:
        problems.append(f"elevated copies seen: {sorted(copies.seen) or 'none'}")
    problems += private_files(copies, elevating)
    results.append(outcome(f"{scope}: the install {'does its work in an elevated copy' if elevating else 'starts no elevated copy'}",
                           problems))
    with ElevatedCopies() as copies:
        problems = status_is(uninstall(folder), 0, "uninstall")
    problems += private_files(copies, elevating)
    if elevating:
        problems += started_from(copies, folder)
    if bool(copies.seen) != elevating or registry(scope.uninstall_key) is not None:
        problems.append(f"elevated copies seen: {sorted(copies.seen) or 'none'}; the registration "
                        f"{'is left' if registry(scope.uninstall_key) is not None else 'went'}")
    results.append(outcome(f"{scope}: the uninstall {'does its work in an elevated copy' if elevating else 'starts no elevated copy'}",
                           problems))
    if elevating:
        # As Apps runs it: without _?=, the uninstaller first copies itself into the user's temporary folder.
        problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, "install")
        with ElevatedCopies() as copies:
            problems += status_is(quiet_uninstall(scope, folder), 0, "uninstall as Apps runs it")
        problems += started_from(copies, folder) + private_files(copies, True)
        if os.path.exists(unix_path(folder)) or registry(scope.uninstall_key) is not None:
            problems.append(f"not uninstalled whole: {sorted(files_in(unix_path(folder)))}")
        results.append(outcome(f"{scope}: the uninstall as Apps runs it elevates the install's own Uninstall.exe, "
                               "never its copy in the user's temporary folder, and removes the install whole",
                               problems))
        put_users_files(folder)
        with ElevatedCopies() as copies:
            problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 4, "install")
        if not any(b"/ELEVATED=start".decode() in line for line in copies.seen):
            problems.append(f"elevated copies seen: {sorted(copies.seen) or 'none'}")
        results.append(outcome(f"{scope}: a refusal that only the elevated copy can tell (the user's files in the "
                               "folder) ends the run with its code, 4", problems))
    return results
