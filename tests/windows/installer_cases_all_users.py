"""What an install for all users takes, which every administrator then starts from the Start menu: never a folder
that one user owns, and never a decision from what a program of the user's could have written."""
import ntpath
import os
import shutil

from installer_harness import (INSTALLED_FILES, SCOPES, TEST_ROOT, UNINSTALL_SUBKEY, files_in, installed_as_expected, outcome,
                               read_file, registry, run, set_value, status_is, unix_path, wine, write_file)


def inside_a_profile(installer, scope):
    """/AllUsers /D= inside the user's profile: refused (3), nothing made and nothing registered; the same folder
    for the user alone is theirs to use."""
    if scope is not SCOPES[0]:
        return []
    everyone, me = SCOPES
    profile = ntpath.dirname(ntpath.dirname(ntpath.dirname(ntpath.dirname(me.folder))))  # C:\users\NAME
    folder = profile + "\\Tools\\longadd"
    problems = status_is(run(wine, installer, "/S", everyone.switch, f"/D={folder}"), 3, "install for all users")
    if files_in(unix_path(folder)) or registry(everyone.uninstall_key) is not None:
        problems.append(f"installed all the same: {sorted(files_in(unix_path(folder)))}")
    results = [outcome(f"/AllUsers into {folder}, inside a profile: refused (3), nothing made", problems)]
    problems = status_is(run(wine, installer, "/S", me.switch, f"/D={folder}"), 0, "install for the current user")
    results.append(outcome("/CurrentUser into that folder: installed", problems + (
        [] if INSTALLED_FILES <= files_in(unix_path(folder)) else ["not installed"])))
    return results


def per_user_key_naming_the_install(installer, scope):
    """An install for all users with a file gone, and the user's own Uninstall key (which any program of the user's
    may write) naming its folder: the elevated copy decides from HKLM alone and repairs it."""
    if scope is not SCOPES[0]:
        return []
    everyone, me = SCOPES
    problems = status_is(run(wine, installer, "/S", everyone.switch), 0, "install")
    readme = read_file(everyone.folder + "\\README.txt")
    os.remove(unix_path(everyone.folder + "\\README.txt"))
    set_value("HKCU", UNINSTALL_SUBKEY, "InstallLocation", "REG_SZ", everyone.folder)
    problems += status_is(run(wine, installer, "/S", everyone.switch), 0, "the repair")
    if read_file(everyone.folder + "\\README.txt") != readme:
        problems.append("README.txt not given back")
    results = [outcome("a per-user key naming the install for all users' folder: the repair for all users goes "
                       "ahead (0)", problems)]
    run(wine, "reg", "delete", me.uninstall_key, "/f")  # the user's own, left to them
    results.append(installed_as_expected(everyone, everyone.folder, "after that repair"))
    return results


def file_named_like_the_private_folder(installer, scope):
    """A file (not a folder) named as the elevated copy's first private folder would be: the name is passed
    over, and the install for all users done."""
    if scope is not SCOPES[0]:
        return []
    everyone = SCOPES[0]
    # The first name no folder has (one may stay until Windows next starts, as an uninstall leaves it).
    number = 1
    while os.path.exists(unix_path(f"C:\\Program Files\\longadd setup {number}")):
        number += 1
    taken = f"C:\\Program Files\\longadd setup {number}"
    write_file(taken, b"a file of someone's\r\n")
    try:
        problems = status_is(run(wine, installer, "/S", everyone.switch), 0, "install")
        if read_file(taken) != b"a file of someone's\r\n":
            problems.append("the file was changed")
        return [outcome(f"a file named 'longadd setup {number}' in Program Files: passed over, installed for all users",
                        problems), installed_as_expected(everyone, everyone.folder, "after that install")]
    finally:
        os.remove(unix_path(taken))



def users_copies_of_the_files(installer, scope):
    """A user's folder holding copies of longadd's own four files, which the user made and owns; an install for
    all users there writes every file anew (a new file object, which that user does not own), never over the
    user's own; for the user alone the files may stay the objects they are."""
    everyone = SCOPES[0]
    source, folder = TEST_ROOT + "-source", TEST_ROOT + "-tools"
    problems = status_is(run(wine, installer, "/S", SCOPES[1].switch, f"/D={source}"), 0, "install for copying")
    for name in INSTALLED_FILES:
        write_file(folder + "\\" + name, read_file(source + "\\" + name))
    problems += status_is(run(wine, source + "\\Uninstall.exe", "/S", f"_?={source}"), 0, "its uninstall")
    # A second link to each of the user's file objects keeps it alive, so that no new file takes its number.
    links = unix_path(TEST_ROOT + "-links")
    os.makedirs(links)
    for name in INSTALLED_FILES:
        os.link(unix_path(folder + "\\" + name), os.path.join(links, name))
    problems += status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, "install")
    kept = sorted(name for name in INSTALLED_FILES if name in files_in(unix_path(folder))
                  and os.path.samefile(unix_path(folder + "\\" + name), os.path.join(links, name)))
    if scope is everyone and kept:
        problems.append(f"the user's own file objects kept: {kept}")
    what = "every file written anew" if scope is everyone else "installed"
    return [outcome(f"{scope}: a folder the user made, holding copies of longadd's files: {what}", problems),
            installed_as_expected(scope, folder, "after that install")]


def left_setup_folders(installer, scope):
    """What an elevated run killed before its end leaves in Program Files, its private folder: the next elevated
    run removes such a folder, and only one that holds nothing else."""
    if scope is not SCOPES[0]:
        return []
    left = {"System.dll": b"MZ", "UserInfo.dll": b"MZ", "install_helper.exe": b"MZ", "result.txt": b"",
            "shipped\\README.txt": b"longadd\r\n", "shipped\\LICENSE.txt": b"MIT\r\n"}
    folders = {"killed": "C:\\Program Files\\longadd setup 71",
               "with a file of someone's": "C:\\Program Files\\longadd setup 72",
               "not named as one": "C:\\Program Files\\longadd setup x"}
    for what, folder in folders.items():
        for name, data in left.items():
            write_file(folder + "\\" + name, data)
    write_file(folders["with a file of someone's"] + "\\notes.txt", b"mine\r\n")
    try:
        problems = status_is(run(wine, installer, "/S", SCOPES[0].switch), 0, "install")
        if os.path.exists(unix_path(folders["killed"])):
            problems.append(f"left: {folders['killed']}")
        for what in ("with a file of someone's", "not named as one"):
            if not all(read_file(folders[what] + "\\" + name) == data for name, data in left.items()):
                problems.append(f"changed: the folder {what}")
        return [outcome("a private folder that a killed elevated run left: removed by the next, and no folder that "
                        "holds anything else or has another name", problems)]
    finally:
        for folder in folders.values():
            shutil.rmtree(unix_path(folder), ignore_errors=True)
