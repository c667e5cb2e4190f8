"""What must never pass for success: longadd.exe running, unknown switches, failures said with their status,
a damaged installer, folders in other spellings, and the repair of a damaged install."""
import ntpath
import os
import shutil
import subprocess

import dialogue_texts

from installer_harness import (HOMEPAGE, INSTALLED_FILES, KEPT_RUNNING, PATHS_BEFORE, PREFIX, SCOPES, TEST_ROOT,
                               TIMEOUT, files_in, Held, installed_as_expected, outcome, outside_the_scope,
                               path_entries, path_value, quiet_uninstall, read_file, read_until, registry, run,
                               snapshot, start_menu_entries, status_is, uninstall, unix_path, wine, write_file)


def while_running(installer, scope):
    """longadd.exe waiting for its first number while it is uninstalled, then updated."""
    folder = TEST_ROOT
    results = [outcome(f"{scope}: installed", status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0,
                                                        "install"))]
    program = subprocess.Popen([wine, folder + "\\longadd.exe"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    KEPT_RUNNING["longadd.exe"] += 1
    try:
        # It shows the banner and the first prompt before it reads: running from then on. Its output is text
        # on Windows, each newline CR LF.
        wanted = (dialogue_texts.banner(HOMEPAGE) + dialogue_texts.FIRST_PROMPT).replace(b"\n", b"\r\n")
        shown = read_until(program.stdout, wanted, 60, all_it_shows=True)
        if shown != wanted:
            return results + [outcome(f"{scope}: longadd.exe runs", [f"not its banner and first prompt: {shown!r}"])]
        registered = registry(scope.uninstall_key)
        for what, command in (("uninstall", [folder + "\\Uninstall.exe", "/S", f"_?={folder}"]),
                              ("update", [installer, "/S"])):
            problems = status_is(run(wine, *command), 5, what)
            if INSTALLED_FILES - files_in(unix_path(folder)) or registry(scope.uninstall_key) != registered or \
                    len(start_menu_entries()) != 1:
                problems.append("something was removed or changed")
            results.append(outcome(f"{scope}: the {what} while longadd.exe runs: refused, the install whole and "
                                   "listed", problems))
    finally:
        program.stdin.close()
        program.wait(timeout=TIMEOUT)
        KEPT_RUNNING["longadd.exe"] -= 1
    results.append(outcome(f"{scope}: once it has ended, the uninstall goes through",
                           status_is(uninstall(folder), 0, "uninstall")))
    return results


def unknown_switches(installer, scope):
    results = []
    cases = [["/BOGUS"], ["/ADDTOPAT"], ["/s"], ["/D=C:\\"], ["/CurrentUsers"], ["/D="],
             # No folder of its own: PATH would be split or expanded, or it is Windows' or a profile's.
             ["/D=C:\\x;\\users\\Public\\longadd"], ["/D=C:\\pct%windir%pct\\longadd"], ['/D=C:\\a"b\\longadd'],
             ["/D=C:\\windows\\longadd"], ["/D=C:\\users\\Public"], ["/D=longadd"],
             # Its files' paths would reach MAX_PATH: "C:\\", 243 characters and "\\Uninstall.exe" make 260.
             [f"/D=C:\\{'x' * 243}"]]
    # The user's profile itself: the per-user folder is PROFILE\AppData\Local\Programs\longadd.
    cases.append([f"/D={ntpath.dirname(ntpath.dirname(ntpath.dirname(ntpath.dirname(SCOPES[1].folder))))}"])
    if scope is SCOPES[0]:
        cases.append(["/AllUsers", "/CurrentUser"])
    for switches in cases:
        switches = ["/S", scope.switch, *switches]
        problems = status_is(run(wine, installer, *switches), 3, " ".join(switches))
        if any(registry(each.uninstall_key) is not None or os.path.exists(unix_path(each.folder))
               for each in SCOPES):
            problems.append("it installed all the same")
        results.append(outcome(f"{' '.join(switches)}: refused before anything changes", problems))
    return results


def failures_are_said(installer, scope):
    """A folder that cannot be made, a README.txt or a longadd.exe held open: each said with its status, and the
    install there before is whole."""
    results = []
    folder = TEST_ROOT  # no space, which _?= cannot take
    problems = status_is(run(wine, installer, "/S", scope.switch, "/ADDTOPATH", f"/D={folder}"), 0, "install")
    results.append(outcome(f"{scope}: installed with /ADDTOPATH", problems))
    # As an older version's: an update that went ahead would change it.
    write_file(folder + "\\longadd.exe", read_file(folder + "\\longadd.exe") + b"an older longadd.exe")
    before = snapshot(scope, folder)
    # A level of it is a file: no folder to make, refused before anything changes.
    write_file(TEST_ROOT + "-afile", b"a file, not a folder\r\n")
    problems = status_is(run(wine, installer, "/S", f"/D={TEST_ROOT}-afile\\longadd\\more"), 3, "install")
    if snapshot(scope, folder) != before:
        problems.append("the install there before was changed")
    if read_file(TEST_ROOT + "-afile") != b"a file, not a folder\r\n":
        problems.append("the file in its way was changed")
    results.append(outcome(f"{scope}: a folder that cannot be made (a level of it is a file): status 3, the install "
                           "there before whole", problems + outside_the_scope(scope)))
    # README.txt would stay the old one, half an update, or stay with its folder after an uninstall or a move
    # elsewhere (2); longadd.exe is in use (5). Each is checked before anything is removed.
    moved = TEST_ROOT + "-moved"
    waiting_uninstall = [folder + "\\Uninstall.exe", "/S", f"_?={folder}"]
    for name, refused in (("README.txt", [("update", [installer, "/S"], 2), ("uninstall", waiting_uninstall, 2),
                                          ("move elsewhere", [installer, "/S", f"/D={moved}"], 2)]),
                          ("longadd.exe", [("update", [installer, "/S"], 5), ("uninstall", waiting_uninstall, 5),
                                           ("move elsewhere", [installer, "/S", f"/D={moved}"], 5)])):
        problems = []
        with Held(folder + "\\" + name):
            for what, command, wanted in refused:
                problems += status_is(run(wine, *command), wanted, what)
        if snapshot(scope, folder) != before:
            problems.append("the install was changed")
        if os.path.exists(unix_path(moved)):
            problems.append(f"{moved} was made")
        results.append(outcome(f"{scope}: {name} held open by another program: "
                               + ", ".join(f"the {what} refused with {wanted}" for what, _, wanted in refused)
                               + ", nothing changed", problems))
    problems = status_is(uninstall(folder), 0, "uninstall")
    results.append(outcome(f"{scope}: once nothing holds them, the uninstall goes through", problems))
    return results


def damaged_installer(installer, scope):
    """An installer damaged near its end, run with /NCRC so that it does not check itself: status 2, nothing left."""
    with open(installer, "rb") as file:
        data = bytearray(file.read())
    start = len(data) * 97 // 100
    for at in range(start, start + 16):
        data[at] ^= 0x5A
    damaged = os.path.join(PREFIX, "damaged.exe")  # this worker's own: the other scope's runs beside it
    with open(damaged, "wb") as file:
        file.write(data)
    problems = status_is(run(wine, damaged, "/S", "/NCRC", scope.switch), 2, "install")
    if files_in(unix_path(scope.folder)) or registry(scope.uninstall_key) is not None or \
            start_menu_entries([scope.start_menu]):
        problems.append(f"left: {sorted(files_in(unix_path(scope.folder)))}, a registration or a shortcut")
    return [outcome(f"{scope}: a damaged installer with /NCRC: status 2, nothing of it left", problems)]


def folder_spellings(installer, scope):
    """A folder given with a trailing dot, a doubled separator or '..': registered in full, removed whole by the
    uninstall Apps runs; and a folder that was there before, empty, kept by the uninstall."""
    results = []
    # A folder there already under a long name, given by its 8.3 name as Windows makes one.
    long_folder = TEST_ROOT + "-a-folder-of-a-long-name"
    os.makedirs(unix_path(long_folder))
    shown = run(wine, "cmd", "/c", "dir", "/x", ntpath.dirname(long_folder)).stdout.decode(errors="replace")
    names = [line.split() for line in shown.splitlines() if line.split()[-1:] == [ntpath.basename(long_folder)]]
    short_folder = ntpath.join(ntpath.dirname(long_folder), names[0][-2]) if names and len(names[0]) >= 2 else ""
    spellings = [(TEST_ROOT + "-dot\\longadd.", TEST_ROOT + "-dot\\longadd"),
                 (TEST_ROOT + "-dd\\\\longadd", TEST_ROOT + "-dd\\longadd"),
                 (TEST_ROOT + "-x\\..\\" + ntpath.basename(TEST_ROOT) + "-dotdot\\longadd",
                  TEST_ROOT + "-dotdot\\longadd"),
                 ((TEST_ROOT + "-slashes\\longadd").replace("\\", "/"), TEST_ROOT + "-slashes\\longadd")]
    if short_folder.lower() != long_folder.lower() and "~" in short_folder:
        spellings.append((short_folder + "\\longadd", long_folder + "\\longadd"))
    else:
        results.append(outcome(f"{scope}: an 8.3 name to install into", [f"wine gave none for {long_folder}: "
                                                                          f"{shown!r}"]))
    for given, full in spellings:
        problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={given}"), 0, "install")
        location = (registry(scope.uninstall_key) or {}).get("InstallLocation")
        if location != ("REG_SZ", full):
            problems.append(f"InstallLocation is {location}, not {full}")
        if registry(scope.uninstall_key) is not None:
            problems += status_is(quiet_uninstall(scope, full), 0, "uninstall")
        if os.path.exists(unix_path(full)) or registry(scope.uninstall_key) is not None:
            problems.append(f"left: {sorted(files_in(unix_path(full)))} or the registration")
        results.append(outcome(f"{scope}: /D={given} installs into {full}, which the uninstall removes whole",
                               problems))
    # A folder that leads into Windows through a link: refused as Windows' own, nothing written there.
    link = TEST_ROOT + "-link"
    os.symlink(unix_path("C:\\windows"), unix_path(link))
    before = set(os.listdir(unix_path("C:\\windows")))
    problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={link}\\longadd"), 3, "install")
    if "longadd" in set(os.listdir(unix_path("C:\\windows"))) - before:
        problems.append("it made C:\\windows\\longadd")
        shutil.rmtree(os.path.join(unix_path("C:\\windows"), "longadd"), ignore_errors=True)
    os.remove(unix_path(link))
    results.append(outcome(f"{scope}: a folder through a link into C:\\windows: refused with 3, nothing written",
                           problems))
    folder = TEST_ROOT + "-there-before"
    os.makedirs(unix_path(folder))
    problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, "install")
    made = (registry(scope.uninstall_key) or {}).get("MadeFolder")
    if made != ("REG_DWORD", "0x0"):
        problems.append(f"MadeFolder is {made}, not 0")
    problems += status_is(quiet_uninstall(scope, folder + "\\longadd.exe"), 0, "uninstall")
    if not os.path.isdir(unix_path(folder)) or files_in(unix_path(folder)):
        problems.append(f"the folder is {sorted(files_in(unix_path(folder))) if os.path.isdir(unix_path(folder)) else 'gone'}")
    results.append(outcome(f"{scope}: an empty folder there before: kept by the uninstall, emptied", problems))
    return results


def repair(installer, scope):
    """An install whose Uninstall.exe or registration is gone, or that the waiting uninstall has left: installing
    into its folder again repairs it, as the files left carry longadd's mark."""
    results = []
    folder = TEST_ROOT
    # Installed with /ADDTOPATH into a folder it made: the repair, without the switch, keeps both, so that the
    # uninstall still takes them away.
    problems = status_is(run(wine, installer, "/S", scope.switch, "/ADDTOPATH", f"/D={folder}"), 0, "install")
    os.remove(unix_path(folder + "\\Uninstall.exe"))
    problems += status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, "install again")
    recorded = {name: (registry(scope.uninstall_key) or {}).get(name) for name in ("MadeFolder", "AddedToPath")}
    added = "0x2" if PATHS_BEFORE[scope.hive] is None else "0x1"  # 2: into a PATH value made for it
    if recorded != {"MadeFolder": ("REG_DWORD", "0x1"), "AddedToPath": ("REG_DWORD", added)}:
        problems.append(f"the repair recorded {recorded}, not that the install made its folder and added to PATH")
    problems += status_is(quiet_uninstall(scope, folder), 0, "uninstall")
    if os.path.exists(unix_path(folder)) or folder.lower() in path_entries(scope):
        problems.append(f"the uninstall left the folder or its PATH entry: {path_value(scope)!r}")
    results.append(outcome(f"{scope}: a repair of an install with its Uninstall.exe deleted keeps what its "
                           "registration says: the folder it made and its PATH entry go with the uninstall", problems))
    for what, damage in (("its Uninstall.exe deleted", lambda: os.remove(unix_path(folder + "\\Uninstall.exe"))),
                         ("its registration under Apps deleted",
                          lambda: run(wine, "reg", "delete", scope.uninstall_key, "/f")),
                         ("the Uninstall.exe that the waiting uninstall leaves",
                          lambda: run(wine, folder + "\\Uninstall.exe", "/S", f"_?={folder}"))):
        problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, "install")
        damage()
        problems += status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, "install again")
        results.append(outcome(f"{scope}: an install with {what}: installing again repairs it", problems))
        results.append(installed_as_expected(scope, folder, f"after the repair of an install with {what}"))
    return results
