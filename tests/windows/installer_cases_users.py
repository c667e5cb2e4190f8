"""What must harm nothing a user has: their files of the same names, a stray copy of the uninstaller, a
registration pointing elsewhere, another file in the folder, their own shortcut, an Uninstall.exe put in the
install's place."""
import glob
import os

from installer_harness import (INSTALLED_FILES, SCOPES, TEST_ROOT, UNINSTALL_SUBKEY, files_in, installed_as_expected,
                               outcome, path_value, pe_resources, planted, read_bytes, read_file, registry, run,
                               set_value, start_menu_entries, status_is, uninstall, unix_path, wine, write_file)


USERS_FILES = {"README.txt": b"my own notes\r\n", "LICENSE.txt": b"my own licence\r\n"}


def put_users_files(folder):
    for name, data in USERS_FILES.items():
        write_file(folder + "\\" + name, data)


def users_files_kept(folder):
    problems = []
    for name, data in USERS_FILES.items():
        found = read_file(folder + "\\" + name)
        if found != data:
            problems.append(f"{name} in {folder} is now {found!r}")
    return problems


def shared_folder(installer, scope):
    """/D into a folder of console tools that holds the user's README.txt and LICENSE.txt."""
    folder = TEST_ROOT + "-tools"
    put_users_files(folder)
    done = run(wine, installer, "/S", scope.switch, f"/D={folder}")
    problems = status_is(done, 4, "install") + users_files_kept(folder)
    if files_in(unix_path(folder)) != set(USERS_FILES) or registry(scope.uninstall_key) is not None:
        problems.append(f"it installed: {sorted(files_in(unix_path(folder)))}")
    return [outcome(f"{scope}: a folder holding the user's README.txt and LICENSE.txt: refused, nothing written",
                    problems)]


def stray_uninstaller(installer, scope):
    """A copy of Uninstall.exe in a folder of the user's, run there."""
    folder, stray = TEST_ROOT, TEST_ROOT + "-stray"
    problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, "install")
    put_users_files(stray)
    write_file(stray + "\\Uninstall.exe", read_file(folder + "\\Uninstall.exe"))
    problems += status_is(run(wine, stray + "\\Uninstall.exe", "/S", f"_?={stray}"), 4, "the stray uninstaller")
    problems += users_files_kept(stray)
    if INSTALLED_FILES - files_in(unix_path(folder)) or registry(scope.uninstall_key) is None:
        problems.append("the real install was touched")
    return [outcome(f"{scope}: a stray copy of the uninstaller deletes nothing and says so", problems)]


def tampered_location(installer, scope):
    """The registration pointing at another program's folder, or at C:\\windows."""
    results = []
    folder = TEST_ROOT + "-other"
    with open(pe_resources, "rb") as file:  # a program that is not longadd's uninstaller
        write_file(folder + "\\Uninstall.exe", file.read())
    write_file(folder + "\\data.txt", b"another program's\r\n")
    for location in (folder, "C:\\windows"):
        before = files_in(unix_path(location))
        run(wine, "reg", "add", scope.uninstall_key, "/v", "InstallLocation", "/d", location, "/f")
        try:
            problems = status_is(run(wine, installer, "/S", scope.switch), 0, "install")
            # Wine writes into C:\\windows of its own accord: only longadd's files count.
            if INSTALLED_FILES & (files_in(unix_path(location)) ^ before) or not before <= files_in(unix_path(location)):
                problems.append(f"{location} changed: {sorted(files_in(unix_path(location)) ^ before)}")
            if INSTALLED_FILES - files_in(unix_path(scope.folder)):
                problems.append("not installed into the default folder")
            results.append(outcome(f"{scope}: InstallLocation pointing at "
                                   f"{'another program' if location == folder else location}: "
                                   "its folder untouched, longadd in the default folder", problems))
        finally:
            # What a failing installer put there must not meet the next run in this prefix.
            for name in INSTALLED_FILES - before:
                if os.path.isfile(os.path.join(unix_path(location), name)):
                    os.remove(os.path.join(unix_path(location), name))
            uninstall(scope.folder)
    return results


def foreign_file_in_the_folder(installer, scope):
    folder = TEST_ROOT
    problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, "install")
    write_file(folder + "\\notes.dat", bytes(300 * 1024))
    problems += status_is(run(wine, installer, "/S"), 0, "update")
    size = int((registry(scope.uninstall_key) or {}).get("EstimatedSize", ("", "0"))[1], 16)
    own = (sum(os.path.getsize(os.path.join(unix_path(folder), name)) for name in INSTALLED_FILES) + 1023) // 1024
    if size != own:
        problems.append(f"EstimatedSize {size} KiB, not the install's own {own} KiB")
    problems += status_is(run(wine, folder + "\\Uninstall.exe", "/S", f"_?={folder}"), 0, "uninstall")
    if files_in(unix_path(folder)) != {"notes.dat", "Uninstall.exe"}:  # the waiting uninstaller stays (_?=)
        problems.append(f"left {sorted(files_in(unix_path(folder)))}")
    return [outcome(f"{scope}: another file in the folder: not counted in EstimatedSize, kept by the uninstall",
                    problems)]


def planted_uninstaller(installer, scope):
    """A program with longadd's name put over the install's Uninstall.exe, then an install elsewhere: never run."""
    folder, moved = scope.folder, TEST_ROOT + "-moved"
    problems = status_is(run(wine, installer, "/S", scope.switch), 0, "install")
    with open(planted, "rb") as file:
        write_file(folder + "\\Uninstall.exe", file.read())
    problems += status_is(run(wine, installer, "/S", f"/D={moved}"), 0, "install elsewhere")
    ran = glob.glob(os.path.join(unix_path(folder), "*.ran"))
    if ran:
        problems.append(f"the planted program was run: {ran}")
    if os.path.exists(unix_path(folder)):
        problems.append(f"left in the old folder: {sorted(files_in(unix_path(folder)))}")
    results = [outcome(f"{scope}: an Uninstall.exe put in the install's place is never run, and goes with the install",
                       problems)]
    results.append(installed_as_expected(scope, moved, "after that install: one registration, for the new folder"))
    return results


def users_shortcut(installer, scope):
    """A longadd.lnk of the user's own in the Start menu, starting a longadd.exe elsewhere: neither the install
    nor the uninstall touches it."""
    elsewhere, folder = TEST_ROOT + "-elsewhere", TEST_ROOT
    # A real shortcut, made by Windows' own calls: an install's, left behind by the install it came with.
    problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={elsewhere}"), 0, "install elsewhere")
    shortcuts = start_menu_entries([scope.start_menu])
    users = read_bytes(shortcuts[0])
    problems += status_is(uninstall(elsewhere), 0, "uninstall elsewhere")
    with open(shortcuts[0], "wb") as file:
        file.write(users)
    for what, step in (("install", lambda: run(wine, installer, "/S", scope.switch, f"/D={folder}")),
                       ("uninstall", lambda: uninstall(folder))):
        problems += status_is(step(), 0, what)
        if not os.path.exists(shortcuts[0]) or read_bytes(shortcuts[0]) != users:
            problems.append(f"the user's shortcut changed with the {what}")
    return [outcome(f"{scope}: the user's own longadd.lnk, starting another longadd.exe: kept by the install and "
                    "the uninstall", problems)]


def forged_registration(installer, scope):
    """The registration rewritten by a program of the user's: longadd's uninstaller pointed with _?= at another
    program's folder that it now names deletes none of that program's files of longadd's names; and, for all
    users, a per-user registration naming the install's folder too never takes its uninstall over, which
    removes the install for all users whole and leaves the per-user key to its owner."""
    results = []
    folder, other = TEST_ROOT, TEST_ROOT + "-other"
    problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, "install")
    with open(pe_resources, "rb") as file:  # programs that are not longadd's
        program = file.read()
    others = {"longadd.exe": program, "Uninstall.exe": program, "README.txt": b"another program's notes\r\n",
              "LICENSE.txt": b"another program's licence\r\n"}
    for name, data in others.items():
        write_file(other + "\\" + name, data)
    set_value(scope.hive, UNINSTALL_SUBKEY, "InstallLocation", "REG_SZ", other)
    # For all users, the Uninstall.exe in that folder would be started elevated: it is not longadd's, so nothing
    # is (4); for the user alone, the uninstaller runs itself and keeps the other program's files.
    problems += status_is(run(wine, folder + "\\Uninstall.exe", "/S", f"_?={other}"), 4 if scope is SCOPES[0] else 0,
                          "the uninstaller")
    changed = [name for name, data in others.items() if read_file(other + "\\" + name) != data]
    if changed:
        problems.append(f"the other program's {', '.join(changed)} changed or went")
    if INSTALLED_FILES - files_in(unix_path(folder)):
        problems.append(f"the install's own folder lost files: {sorted(files_in(unix_path(folder)))}")
    results.append(outcome(f"{scope}: the uninstaller pointed at another program's folder that a rewritten "
                           "registration names keeps every one of that program's files", problems))
    if scope is not SCOPES[0]:
        return results
    everyone, me = SCOPES
    # What the first part left (its shortcut, which leads to the first folder, and the rewritten registration) is
    # the user's to mend, and no part of the second.
    run(wine, "reg", "delete", everyone.uninstall_key, "/f")
    for entry in start_menu_entries([everyone.start_menu]):
        os.remove(entry)
    path_before = path_value(everyone)
    problems = status_is(run(wine, installer, "/S", everyone.switch, "/ADDTOPATH"), 0, "install for all users")
    set_value(me.hive, UNINSTALL_SUBKEY, "InstallLocation", "REG_SZ", everyone.folder)
    forged = registry(me.uninstall_key)
    problems += status_is(uninstall(everyone.folder), 0, "uninstall for all users")
    left = {"registration": registry(everyone.uninstall_key), "shortcut": start_menu_entries([everyone.start_menu]),
            "PATH entry": path_value(everyone) != path_before}
    if any(left.values()):
        problems.append(f"the install for all users was not removed whole: left {left}")
    if registry(me.uninstall_key) != forged:
        problems.append("the per-user key was changed")
    results.append(outcome("for all users: a per-user registration naming the same folder never takes the "
                           "uninstall for all users over: removed whole, the per-user key left", problems))
    return results
