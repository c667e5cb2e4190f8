"""An install's life in each scope, PATH before and after it, the installer file itself, and both scopes at
once."""
import os

from installer_harness import (ICON_SIZES, INSTALLED_FILES, PUBLISHER, SCOPES, SUM_SHOWN, TEST_ROOT, UNINSTALLER_KIB,
                               VENDOR_KEYS, WINDOWS_10_AND_11, briefly, commit_year, files_in, icon_sizes,
                               installed_as_expected, outcome, outside_the_scope, path_entries, path_value,
                               quiet_uninstall, registry, resources, run, set_path_value, start_menu_entries,
                               status_is, uninstall, unix_path, version, wine)


def the_installer(installer):
    """What Windows shows of the installer file itself."""
    fields, manifest = resources(installer)
    wanted = {"ProductName": "longadd", "ProductVersion": version, "FileVersion": version,
              "CompanyName": PUBLISHER, "OriginalFilename": os.path.basename(installer), "Icons": ICON_SIZES}
    problems = [f"{name} is {fields.get(name)!r}, not {value!r}" for name, value in wanted.items()
                if fields.get(name) != value]
    if 'name="longadd.longadd.setup"' not in manifest:
        problems.append(f"its manifest's identity is not longadd's: {manifest[:300]!r}")
    return [outcome("the installer carries version information, longadd's icon and a manifest of longadd's", problems)]


def life_cycle(installer, scope):
    """A fresh install, the installed program, updates, a reinstall elsewhere, the quiet uninstall."""
    results = []
    first = scope.folder
    second = TEST_ROOT + "-moved"
    path_before = path_value(scope)

    done = run(wine, installer, "/S", scope.switch)
    results.append(outcome(f"{scope}: a silent install with {scope.switch}", status_is(done, 0, "install")))
    results.append(installed_as_expected(scope, first, f"the files in {first}, the registration under Apps "
                                                       "and one Start-menu shortcut are there"))
    shown = path_value(scope)
    results.append(outcome(f"{scope}: PATH is left alone unless asked",
                           [] if shown == path_before else [f"PATH is now {briefly(shown)}"]))

    program = first + "\\longadd.exe"
    done = run(wine, program, stdin_bytes=b"123 456\n")
    shown = done.stdout.replace(b"\r\n", b"\n")
    results.append(outcome(f"{scope}: the installed longadd.exe gives the sum",
                           [] if (shown, done.returncode) == (SUM_SHOWN, 0)
                           else [repr((done.stdout, done.stderr, done.returncode))]))

    fields, manifest = resources(program)
    wanted = {"ProductName": "longadd", "FileVersion": version, "ProductVersion": version,
              "OriginalFilename": "longadd.exe", "CompanyName": PUBLISHER,
              "LegalCopyright": f"Copyright (c) {commit_year()} {PUBLISHER}", "Icons": ICON_SIZES}
    problems = [f"{name} is {fields.get(name)!r}, not {value!r}" for name, value in wanted.items()
                if fields.get(name) != value]
    if not fields.get("FileDescription"):
        problems.append("no FileDescription")
    if 'level="asInvoker"' not in manifest or WINDOWS_10_AND_11 not in manifest:
        problems.append(f"no manifest asking for asInvoker on Windows 10 and 11: {manifest!r}")
    uninstaller_icon = icon_sizes(first + "\\Uninstall.exe")
    if uninstaller_icon != ICON_SIZES:
        problems.append(f"Uninstall.exe's icon has the sizes {uninstaller_icon!r}")
    # The wizard's "Space required" counts Uninstall.exe, which no File line does, by this figure.
    uninstaller_kib = (os.path.getsize(unix_path(first + "\\Uninstall.exe")) + 1023) // 1024
    if not UNINSTALLER_KIB - 8 <= uninstaller_kib <= UNINSTALLER_KIB:
        problems.append(f"Uninstall.exe is {uninstaller_kib} KiB: set UNINSTALLER_KIB in NSIS.template.in, now "
                        f"{UNINSTALLER_KIB}, to that or up to 8 more")
    results.append(outcome(f"{scope}: the installed files carry their version information, icon and manifest",
                           problems))

    done = run(wine, installer, "/S")
    results.append(outcome(f"{scope}: an update without a switch", status_is(done, 0, "update")))
    results.append(installed_as_expected(scope, first, "after the update: the same scope, files, registration "
                                                       "and shortcut"))

    done = run(wine, installer, "/S", "/ADDTOPATH", f"/D={second}")
    problems = status_is(done, 0, "reinstall")
    left = files_in(unix_path(first)) | ({"the folder"} if os.path.exists(unix_path(first)) else set())
    if left:
        problems.append(f"left in the old folder: {sorted(left)}")
    if second.lower() not in path_entries(scope) or first.lower() in path_entries(scope):
        problems.append(f"PATH is {path_value(scope)!r}")
    results.append(outcome(f"{scope}: a reinstall elsewhere with /ADDTOPATH removes the old install whole and "
                           "adds the new folder to PATH", problems))
    results.append(installed_as_expected(scope, second, "after the reinstall: one registration, for the new folder"))

    done = run(wine, installer, "/S")
    problems = status_is(done, 0, "update") + [f"it installed into {first}"] * os.path.exists(unix_path(first))
    results.append(outcome(f"{scope}: an update without /D stays in the installed folder", problems))
    results.append(installed_as_expected(scope, second, "after that update: the same files, registration and "
                                                        "shortcut"))

    problems = status_is(quiet_uninstall(scope, second), 0, "uninstall")
    if os.path.exists(unix_path(second)):
        problems.append(f"left in the folder: {sorted(files_in(unix_path(second)))}")
    if start_menu_entries():
        problems.append(f"left in the Start menu: {start_menu_entries()}")
    for key in [scope.uninstall_key] + VENDOR_KEYS:
        if registry(key) is not None:
            problems.append(f"the key {key} is still there")
    shown = path_value(scope)
    if shown != path_before:
        problems.append(f"PATH is {briefly(shown)}, not {briefly(path_before)}")
    results.append(outcome(f"{scope}: the quiet uninstall leaves no file, shortcut, registry key or PATH entry",
                           problems + outside_the_scope(scope)))
    return results


def padded_path(length):
    """A PATH of exactly this many characters, of many entries, as a developer's machine has."""
    text = "%SystemRoot%\\system32;%SystemRoot%"
    number = 0
    while len(text) < length:
        text += f";C:\\Tools\\tool{number:05d}\\bin"
        number += 1
    text = text[:length]
    return text[:-1] + "x" if text.endswith(";") else text


PATH_FOLDER = TEST_ROOT + "-path"
AS_FOUND = "as found"
BOTH = ("HKLM", "HKCU")
# The PATH before, what adding the folder does: "added", "there already"
# (the user's own entry, which stays), or "left" (cannot be changed: the
# install says so with status 6 and leaves PATH as it was), and the scopes
# it is tried in: a system without a system PATH is no machine to test on.
PATH_CASES = [
    ("as the prefix keeps it", AS_FOUND, "added", BOTH),
    ("none yet, as a new user has", None, "added", ("HKCU",)),
    ("an empty value", ("REG_EXPAND_SZ", ""), "added", ("HKCU",)),
    ("REG_SZ with a trailing ';' and an empty entry", ("REG_SZ", "C:\\windows\\system32;;C:\\windows;"), "added",
     BOTH),
    ("the folder there already, the user's own, in other case and with a backslash",
     ("REG_EXPAND_SZ", "%SystemRoot%\\system32;" + PATH_FOLDER.upper() + "\\;C:\\Tools"), "there already", BOTH),
    ("the folder there already, in quotes and with slashes",
     ("REG_EXPAND_SZ", '%SystemRoot%\\system32;"' + PATH_FOLDER.replace("\\", "/") + '"'), "there already", BOTH),
    ("the folder there already, the user's own, through a variable Windows expands",
     ("REG_EXPAND_SZ", "%SystemRoot%\\system32;%SystemDrive%" + PATH_FOLDER[2:]), "there already", BOTH),
    ("1,023 characters", ("REG_EXPAND_SZ", padded_path(1023)), "added", BOTH),
    ("1,024 characters", ("REG_EXPAND_SZ", padded_path(1024)), "added", BOTH),
    ("6,000 characters", ("REG_EXPAND_SZ", padded_path(6000)), "added", BOTH),
    ("32,767 characters once the folder is added", ("REG_EXPAND_SZ", padded_path(32767 - len(PATH_FOLDER) - 1)),
     "added", BOTH),
    ("one character too long for the folder", ("REG_EXPAND_SZ", padded_path(32767 - len(PATH_FOLDER))), "left",
     BOTH),
    ("longer than a variable holds", ("REG_EXPAND_SZ", padded_path(40000)), "left", BOTH),
]


def added_to_path_recorded(scope):
    """What the registration says of the PATH entry: 1 added, 2 added into a value made for it, 0 neither."""
    kind, data = (registry(scope.uninstall_key) or {}).get("AddedToPath", ("REG_DWORD", "0x0"))
    return int(data, 16) if kind == "REG_DWORD" else f"{kind} {data}"


def path_case(name, value, effect, hives):
    def path_case(installer, scope):
        if scope.hive not in hives:
            return []
        before = path_value(scope) if value == AS_FOUND else value
        set_path_value(scope, before)
        kind, text = before or ("REG_EXPAND_SZ", "")
        added = (kind, f"{text};{PATH_FOLDER}" if text else PATH_FOLDER)
        after = added if effect == "added" else before
        recorded = (2 if before is None else 1) if effect == "added" else 0
        results = []
        for step, switches in (("install with /ADDTOPATH", [scope.switch, "/ADDTOPATH"]),
                               ("update without a switch", [])):
            done = run(wine, installer, "/S", *switches, f"/D={PATH_FOLDER}")
            wanted_status = 6 if effect == "left" and switches else 0
            problems = status_is(done, wanted_status, step)
            shown = path_value(scope)
            if shown != after:
                problems.append(f"PATH is {briefly(shown)}, not {briefly(after)}")
            found = added_to_path_recorded(scope)
            if found != recorded:
                problems.append(f"AddedToPath recorded: {found}, not {recorded}")
            results.append(outcome(f"{scope}: PATH {name}: after the {step}, {effect}",
                                   problems + outside_the_scope(scope)))
        problems = status_is(uninstall(PATH_FOLDER), 0, "uninstall")
        shown = path_value(scope)
        if shown != before:
            problems.append(f"PATH not given back exactly, with its type: {briefly(shown)}")
        results.append(outcome(f"{scope}: PATH {name}: given back exactly after the uninstall",
                               problems + outside_the_scope(scope)))
        return results
    return path_case


def path_unreadable_at_uninstall(installer, scope):
    """A PATH grown past what can be read since the install: the uninstall leaves it as it is and says so (6)."""
    problems = status_is(run(wine, installer, "/S", scope.switch, "/ADDTOPATH", f"/D={PATH_FOLDER}"), 0, "install")
    grown = ("REG_EXPAND_SZ", padded_path(40000))
    set_path_value(scope, grown)
    problems += status_is(uninstall(PATH_FOLDER), 6, "uninstall")
    if path_value(scope) != grown:
        problems.append("PATH was changed")
    if registry(scope.uninstall_key) is not None or start_menu_entries([scope.start_menu]) or \
            files_in(unix_path(PATH_FOLDER)) != {"Uninstall.exe"}:  # the waiting uninstaller stays (_?=)
        problems.append("the rest of the install was not removed")
    return [outcome(f"{scope}: a PATH grown too long to read since the install: the uninstall leaves it, says so (6) "
                    "and removes the rest", problems + outside_the_scope(scope))]


def both_scopes(installer, scope):
    """An administrator's install for all users beside their own: each its own, neither touched by the other."""
    if scope is not SCOPES[0]:
        return []
    everyone, me = SCOPES
    results = []
    problems = status_is(run(wine, installer, "/S"), 0, "install")
    if INSTALLED_FILES - files_in(unix_path(everyone.folder)) or registry(everyone.uninstall_key) is None:
        problems.append("not installed for all users")
    results.append(outcome("no switch, as an administrator on a machine without longadd: installed for all users",
                           problems + outside_the_scope(everyone)))
    registered = registry(everyone.uninstall_key)
    problems = status_is(run(wine, installer, "/S", me.switch), 0, "install")
    if INSTALLED_FILES - files_in(unix_path(me.folder)) or registry(me.uninstall_key) is None:
        problems.append("not installed for the current user")
    if INSTALLED_FILES - files_in(unix_path(everyone.folder)) or registry(everyone.uninstall_key) != registered:
        problems.append("the install for all users was touched")
    results.append(outcome("/CurrentUser beside an install for all users: a second install, the first untouched",
                           problems))
    # Refused as a folder inside a profile, before the other scope's install in it is looked at.
    problems = status_is(run(wine, installer, "/S", everyone.switch, f"/D={me.folder}"), 3, "install")
    if registry(everyone.uninstall_key) != registered or INSTALLED_FILES - files_in(unix_path(me.folder)):
        problems.append("something was changed")
    results.append(outcome("/AllUsers into the current user's install folder: refused (3), nothing changed",
                           problems))
    problems = status_is(uninstall(me.folder), 0, "uninstall for the current user")
    if registry(me.uninstall_key) is not None or start_menu_entries([me.start_menu]):
        problems.append("the current user's install was not removed whole")
    if INSTALLED_FILES - files_in(unix_path(everyone.folder)) or registry(everyone.uninstall_key) != registered or \
            len(start_menu_entries([everyone.start_menu])) != 1:
        problems.append("the install for all users was touched")
    results.append(outcome("uninstalling the current user's install leaves the one for all users whole", problems))
    return results
