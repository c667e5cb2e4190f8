"""Which runs ask for rights: the installer and the uninstaller run as invoked, a run for the current user never
starts an elevated copy of itself, and a run for all users does its work in one and ends with its exit code."""
import os
import threading
import time

from installer_harness import (SCOPES, TEST_ROOT, TIMEOUT, outcome, prefix_command_lines, registry, resources, run,
                               status_is, uninstall, unix_path, wine)
from installer_cases_users import put_users_files

ELEVATED = b"/ELEVATED"  # how the copy started elevated knows itself


class ElevatedCopies:
    """The programs of this prefix started as an elevated copy while in the with block (their command lines), and
    where each helper ran from."""

    def __enter__(self):
        self.seen, self.helpers, self.done = set(), set(), threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()
        return self

    def watch(self):
        while not self.done.is_set():
            for words in prefix_command_lines():
                line = b" ".join(words)
                if ELEVATED in line:
                    self.seen.add(line.decode(errors="replace"))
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
    left = [name for name in os.listdir(unix_path("C:\\Program Files")) if name.startswith("longadd setup")]
    if left:
        problems.append(f"left in Program Files: {left}")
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
    if bool(copies.seen) != elevating or registry(scope.uninstall_key) is not None:
        problems.append(f"elevated copies seen: {sorted(copies.seen) or 'none'}; the registration "
                        f"{'is left' if registry(scope.uninstall_key) is not None else 'went'}")
    results.append(outcome(f"{scope}: the uninstall {'does its work in an elevated copy' if elevating else 'starts no elevated copy'}",
                           problems))
    if elevating:
        put_users_files(folder)
        with ElevatedCopies() as copies:
            problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 4, "install")
        if not any(b"/ELEVATED=start".decode() in line for line in copies.seen):
            problems.append(f"elevated copies seen: {sorted(copies.seen) or 'none'}")
        results.append(outcome(f"{scope}: a refusal that only the elevated copy can tell (the user's files in the "
                               "folder) ends the run with its code, 4", problems))
    return results
