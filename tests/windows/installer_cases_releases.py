"""The earlier releases' installs, as their installers left them, updated by this one."""
import glob
import os
import shutil

from installer_harness import (HOMEPAGE, INSTALLED_FILES, OTHER_RELEASES, PATHS_BEFORE, SCOPES, TEST_ROOT, UNINSTALL_SUBKEY, briefly,
                               built_longadd, files_in, installed_as_expected, make_shortcut, outcome, path_entries,
                               path_value, planted, planted_plain, quiet_uninstall, read_file, registry, run, set_path_value,
                               set_value, snapshot, status_is, unix_path, version, wine, write_file)
from installer_cases_life import added_to_path_recorded


# What each earlier release put on a machine, as its installer left it. The first, CPack's own installer, was
# always for all users: files of other names, a registration without InstallLocation and with its values all
# strings, a key of the vendor's and a Start-menu folder of two shortcuts. The second, this project's own
# installer before the two scopes: today's layout for all users, without the values added since.
FIRST_RELEASE_FOLDER = "C:\\Program Files\\longadd"
FIRST_RELEASE_VENDOR_KEY = r"Software\the longadd developers\longadd"
ALL_USERS_PROGRAMS = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"


def put_release(folder, uninstaller, files, strings, numbers, shortcuts):
    """An earlier release's install for all users, written as its installer left it; a stand-in for its
    uninstaller, which must never run."""
    with open(built_longadd, "rb") as file:  # it carried longadd's version information as this one does
        write_file(folder + "\\longadd.exe", file.read())
    with open(uninstaller, "rb") as file:
        write_file(folder + "\\Uninstall.exe", file.read())
    for name, data in files.items():
        write_file(folder + "\\" + name, data)
    for name, text in strings.items():
        set_value("HKLM", UNINSTALL_SUBKEY, name, "REG_SZ", text)
    for name, number in numbers.items():
        run(wine, "reg", "add", f"HKLM\\{UNINSTALL_SUBKEY}", "/v", name, "/t", "REG_DWORD", "/d", str(number), "/f")
    for shortcut, program in shortcuts:
        os.makedirs(os.path.dirname(unix_path(shortcut)), exist_ok=True)
        done = run(wine, make_shortcut, shortcut, program)
        assert done.returncode == 0, f"make_shortcut: {done.stderr!r}"


def first_release(installer, scope):
    """The first release's install, upgraded by an install for all users (in its folder) or for the user alone:
    one registration afterwards, and nothing of the first release left."""
    folder = FIRST_RELEASE_FOLDER
    put_release(folder, planted_plain, {"README.md": b"# longadd\n\nAdds two long numbers.\n", "LICENSE": b"MIT License\n"},
                {"DisplayName": "longadd", "DisplayVersion": version, "Publisher": "the longadd developers",
                 "UninstallString": f'"{folder}\\Uninstall.exe"', "NoRepair": "1", "NoModify": "1",
                 "DisplayIcon": f"{folder}\\longadd.exe", "StartMenu": "longadd", "DoNotAddToPath": "1",
                 "AddToPathAllUsers": "0", "AddToPathCurrentUser": "0"}, {},
                [(ALL_USERS_PROGRAMS + "\\longadd\\longadd.lnk", folder + "\\longadd.exe"),
                 (ALL_USERS_PROGRAMS + "\\longadd\\Uninstall.lnk", folder + "\\Uninstall.exe")])
    run(wine, "reg", "add", f"HKLM\\{FIRST_RELEASE_VENDOR_KEY}", "/ve", "/d", folder, "/f")
    run(wine, "reg", "add", f"HKLM\\{FIRST_RELEASE_VENDOR_KEY}", "/v", "Start Menu Folder", "/d", "longadd", "/f")
    switches = [] if scope is SCOPES[0] else [scope.switch]
    problems = status_is(run(wine, installer, "/S", *switches), 0, "install")
    if glob.glob(os.path.join(unix_path(folder), "*.ran")):
        problems.append("the first release's Uninstall.exe was run")
    left = files_in(unix_path(folder)) & {"README.md", "LICENSE"}
    if left:
        problems.append(f"left in {folder}: {sorted(left)}")
    if os.path.exists(unix_path(ALL_USERS_PROGRAMS + "\\longadd")):
        problems.append("the first release's Start-menu folder is still there")
    if registry(r"HKLM\Software\the longadd developers") is not None:
        problems.append("the first release's vendor key is still there")
    results = [outcome(f"{scope}: an install {'in its place' if switches == [] else 'for the current user'} "
                       "upgrades the first release's: nothing of it is left", problems)]
    results.append(installed_as_expected(scope, scope.folder, "after the upgrade from the first release: one "
                                                              "registration, the files and one shortcut"))
    return results


def second_release(installer, scope):
    """The second release's install for all users, with its folder on PATH: an update without a switch keeps its
    folder and its PATH choice, and the uninstall then gives PATH back."""
    if scope is not SCOPES[0]:
        return []  # it installed for all users alone
    folder = TEST_ROOT + "-second"
    kind, text = PATHS_BEFORE[scope.hive]
    set_path_value(scope, (kind, f"{text};{folder}"))
    put_release(folder, planted, {"README.txt": b"longadd 1.0.0\r\n=============\r\n", "LICENSE.txt": b"MIT License\r\n"},
                {"DisplayName": "longadd", "DisplayVersion": version, "Publisher": "the longadd developers",
                 "DisplayIcon": f"{folder}\\longadd.exe", "InstallLocation": folder,
                 "UninstallString": f'"{folder}\\Uninstall.exe"', "QuietUninstallString": f'"{folder}\\Uninstall.exe" /S',
                 "URLInfoAbout": HOMEPAGE.decode()},
                {"NoModify": 1, "NoRepair": 1, "AddedToPath": 1, "EstimatedSize": 60},
                [(ALL_USERS_PROGRAMS + "\\longadd.lnk", folder + "\\longadd.exe")])
    problems = status_is(run(wine, installer, "/S"), 0, "update")
    if glob.glob(os.path.join(unix_path(folder), "*.ran")):
        problems.append("the second release's Uninstall.exe was run")
    if path_entries(scope).count(folder.lower()) != 1 or added_to_path_recorded(scope) != 1:
        problems.append(f"PATH is {briefly(path_value(scope))}, AddedToPath {added_to_path_recorded(scope)}")
    results = [outcome(f"{scope}: an update without a switch of the second release's install: its folder and "
                       "its PATH entry kept", problems)]
    results.append(installed_as_expected(scope, folder, "after the update of the second release's install"))
    problems = status_is(quiet_uninstall(scope, folder), 0, "uninstall")
    if path_value(scope) != PATHS_BEFORE[scope.hive]:
        problems.append(f"PATH is {briefly(path_value(scope))}")
    results.append(outcome(f"{scope}: then the uninstall gives PATH back as it was before that release", problems))
    return results


def later_release(name):
    """The version and the installer of the later release named, as the runner built them."""
    return OTHER_RELEASES[name]


def updates_across_releases(installer, scope):
    """This release, then the next tweak release, then the next major one, each over the one before without a
    switch: each an update in place, in the scope, with its PATH choice; then the earlier installers over the
    later install, refused with 8 and nothing changed; then the uninstall gives everything back."""
    results = []
    folder = TEST_ROOT
    tweak, tweak_installer = later_release("next tweak")
    major, major_installer = later_release("next major")
    problems = status_is(run(wine, installer, "/S", scope.switch, "/ADDTOPATH", f"/D={folder}"), 0, "install")
    results.append(outcome(f"{scope}: {version} installed with /ADDTOPATH", problems))
    for release, newer in ((tweak, tweak_installer), (major, major_installer)):
        problems = status_is(run(wine, newer, "/S"), 0, f"the update to {release}")
        if path_entries(scope).count(folder.lower()) != 1 or added_to_path_recorded(scope) == 0:
            problems.append(f"PATH is {briefly(path_value(scope))}, AddedToPath {added_to_path_recorded(scope)}")
        results.append(outcome(f"{scope}: {release}'s installer without a switch updates the install in place, "
                               "its PATH entry kept", problems))
        results.append(installed_as_expected(scope, folder, f"after the update to {release}", release))
    before = snapshot(scope, folder)
    for release, older in ((version, installer), (tweak, tweak_installer)):
        for switches in ([], [scope.switch, f"/D={folder}"], [scope.switch, f"/D={TEST_ROOT}-elsewhere"]):
            problems = status_is(run(wine, older, "/S", *switches), 8, f"{release}'s installer")
            if snapshot(scope, folder) != before or files_in(unix_path(TEST_ROOT + "-elsewhere")):
                problems.append("something was changed")
            results.append(outcome(f"{scope}: {release}'s installer {' '.join(switches) or 'without a switch'} over "
                                   f"{major}: refused with 8, nothing changed", problems))
    problems = status_is(quiet_uninstall(scope, folder), 0, "uninstall")
    if os.path.exists(unix_path(folder)) or path_value(scope) != PATHS_BEFORE[scope.hive]:
        problems.append(f"left: the folder, or PATH {briefly(path_value(scope))}")
    results.append(outcome(f"{scope}: {major}'s uninstall removes it whole and gives PATH back", problems))
    return results


def repairs_across_releases(installer, scope):
    """An install of this release whose registration, or Uninstall.exe, is gone: a later release's installer
    into its folder repairs it, its files known for longadd's as this release wrote them."""
    results = []
    folder = TEST_ROOT
    for (name, damage) in (("next tweak", lambda: run(wine, "reg", "delete", scope.uninstall_key, "/f")),
                           ("next major", lambda: os.remove(unix_path(folder + "\\Uninstall.exe")))):
        release, later = later_release(name)
        problems = status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0, f"install of {version}")
        what = "registration" if name == "next tweak" else "Uninstall.exe"
        damage()
        problems += status_is(run(wine, later, "/S", scope.switch, f"/D={folder}"), 0, f"install of {release}")
        results.append(outcome(f"{scope}: {version} with its {what} gone: {release}'s installer repairs it", problems))
        results.append(installed_as_expected(scope, folder, f"after {release}'s repair of {version}", release))
        problems = status_is(quiet_uninstall(scope, folder + "\\longadd.exe"), 0, "uninstall")
        # With the registration gone, nothing says that the install made the folder: it stays, emptied.
        if files_in(unix_path(folder)) or (what == "Uninstall.exe" and os.path.exists(unix_path(folder))):
            problems.append(f"left: {sorted(files_in(unix_path(folder)))} in the folder, or the folder")
        results.append(outcome(f"{scope}: then {release}'s uninstall removes it whole"
                               + (" but for the folder" if what == "registration" else ""), problems))
        shutil.rmtree(unix_path(folder), ignore_errors=True)
    return results


def later_release_unregistered(installer, scope):
    """The next major release installed, then its entry under Apps deleted: this release's installer, which finds
    no registration, knows the later release by what is installed (its longadd.exe's version information), and
    refuses with 8, the later install whole."""
    major, major_installer = later_release("next major")
    problems = status_is(run(wine, major_installer, "/S", scope.switch), 0, f"install of {major}")
    run(wine, "reg", "delete", scope.uninstall_key, "/f")
    before = {name: read_file(scope.folder + "\\" + name) for name in INSTALLED_FILES}
    problems += status_is(run(wine, installer, "/S", scope.switch), 8, f"{version}'s installer")
    if {name: read_file(scope.folder + "\\" + name) for name in INSTALLED_FILES} != before:
        problems.append(f"{major}'s files changed")
    if registry(scope.uninstall_key) is not None:
        problems.append("registered")
    return [outcome(f"{scope}: {major} installed but not registered: {version}'s installer refuses with 8, "
                    f"{major} whole", problems)]
