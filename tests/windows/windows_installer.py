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
To run some of them alone, name their functions after --only.

    windows_installer.py CPACK BUILD_DIR WINE PE_RESOURCES_EXE REGISTRY_VALUE_EXE HOMEPAGE_FILE VERSION
                         HOLD_FILE_EXE PLANTED_EXE PLANTED_PLAIN_EXE MAKE_SHORTCUT_EXE LONGADD_EXE
                         [--only SCENARIO...]
"""
import collections
import glob
import ntpath
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

import dialogue_texts
import wine_start
from polling import wait_until
from report import finish, outcome

ARGUMENTS = sys.argv[1:13]
cpack, build_dir, wine, pe_resources, registry_value, homepage_file, version, hold_file, planted, planted_plain, \
    make_shortcut, built_longadd = ARGUMENTS
TIMEOUT = 120
STARTED = time.monotonic()
PREFIX = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
UNINSTALL_SUBKEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\longadd"
# Where CPack's stock installer would have left a key of its own.
VENDOR_KEYS = [rf"{hive}\Software\{vendor}" for hive in ("HKLM", "HKCU")
               for vendor in ("the longadd developers", "The longadd developers")]
PUBLISHER = "The longadd developers"
INSTALLED_FILES = {"longadd.exe", "README.txt", "LICENSE.txt", "Uninstall.exe"}
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
HOMEPAGE = dialogue_texts.read_homepage(homepage_file)
SUM_SHOWN = dialogue_texts.piped_run(HOMEPAGE, b"579")
ICON_SIZES = "16 32 48 256"
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "NSIS.template.in")) as file:
    UNINSTALLER_KIB = int(re.search(r"^!define UNINSTALLER_KIB (\d+)$", file.read(), re.MULTILINE).group(1))


def commit_year():
    """The year the copyright notices carry: of SOURCE_DATE_EPOCH, else of the commit built, else this one."""
    seconds = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not seconds.isdigit():
        done = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=os.path.dirname(os.path.abspath(__file__)),
                              capture_output=True, text=True)
        seconds = done.stdout.strip() if done.returncode == 0 else str(int(time.time()))
    return time.gmtime(int(seconds)).tm_year


# wine's own services, which run as long as the prefix's wineserver does.
WINE_SERVICES = {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe", "explorer.exe"}
KEPT_RUNNING = collections.Counter()  # the names of the programs a case keeps running on purpose


def prefix_programs():
    """The programs running in this prefix, but for wine's services and those kept running on purpose."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/environ", "rb") as file:
                if b"WINEPREFIX=" + PREFIX.encode() + b"\0" not in file.read():
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as file:
                program = file.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue  # not a process, or gone, or not ours to read
        name = ntpath.basename(program).lower()
        if name.endswith(".exe") and name not in WINE_SERVICES and not KEPT_RUNNING[name]:
            found.append(program)
    return found


def run(*command, stdin_bytes=b""):
    """Runs a command, under wine for a Windows program. A program that an earlier step installed runs once
    the prefix's own programs have ended, as one of them could still hold its file. When wine says that it
    could not start the program, nothing ran, and it is said and started once more; any other status is the
    program's own."""
    if len(command) > 1 and re.match(r"[A-Za-z]:\\", command[1]):
        waited = time.monotonic()
        if not wait_until(lambda: not prefix_programs(), timeout=60.0, interval=0.1) or \
                time.monotonic() - waited > 5:
            print(f"{ntpath.basename(command[1])}: waited {time.monotonic() - waited:.0f} s for "
                  f"{prefix_programs() or 'the programs'} to end", file=sys.stderr, flush=True)
    def start():
        return subprocess.run(list(command), input=stdin_bytes, capture_output=True, timeout=TIMEOUT,
                              start_new_session=True)
    done = start()
    if wine_start.not_started(done):
        print(f"{ntpath.basename(command[1]) if len(command) > 1 else command[0]}: wine could not start it, so "
              "nothing ran; starting it once more", file=sys.stderr, flush=True)
        time.sleep(1)
        done = start()
    return done


def read_through_wine(*command):
    """Runs a command that only reads, once more if it failed without a word.

    Now and then (three times in some fifteen runs of this test, never in
    1,500 reads in a row) a read under wine ends with a failing status and
    nothing printed, where reg and registry_value say why they fail: that
    is wine's, not the value's, so it is said and read again."""
    done = run(*command)
    if done.returncode != 0 and not done.stdout.strip() and not done.stderr.strip():
        print(f"{os.path.basename(command[1])} {command[2]}: status {done.returncode} and nothing said; reading again",
              file=sys.stderr, flush=True)
        time.sleep(1)
        done = run(*command)
    return done


def unix_path(windows_path):
    drive, rest = windows_path.split(":", 1)
    assert drive.upper() == "C"
    return os.path.join(PREFIX, "drive_c", *rest.strip("\\").split("\\"))


ALL_USERS_MENU = os.path.join(PREFIX, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu")


def start_menu_entries(menus=None):
    """Every shortcut or folder of ours in the Start menus given, else in all
    users' and each user's, where Windows keeps them (no walk through wine's
    links into $HOME)."""
    found = []
    if menus is None:
        menus = [ALL_USERS_MENU] + glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "AppData", "Roaming",
                                                          "Microsoft", "Windows", "Start Menu"))
    for menu in menus:
        for folder, folders, files in os.walk(menu):
            for name in folders + files:
                path = os.path.join(folder, name)
                if "longadd" in os.path.relpath(path, menu).lower():
                    found.append(path)
                elif "uninstall" in name.lower() and os.path.isfile(path):
                    with open(path, "rb") as file:
                        if b"longadd" in file.read().lower():
                            found.append(path)
    return found


def registry(key):
    """The values under a key as {name: (type, data)}, or None where there is no key."""
    done = read_through_wine(wine, "reg", "query", key)
    if done.returncode != 0:
        return None
    values = {}
    for line in done.stdout.decode(errors="replace").splitlines():
        match = re.match(r"\s{4}(.*?)\s{4}(REG_\w+)\s{4}(.*)$", line)
        if match:
            values[match.group(1)] = (match.group(2), match.group(3).strip())
    return values


class Scope:
    """One of the two ways to install: where the files, the registration, the
    shortcut and the PATH entry go."""

    def __init__(self, name, switch, hive, environment_subkey, folder, start_menu):
        self.name, self.switch, self.hive = name, switch, hive
        self.environment_subkey, self.folder, self.start_menu = environment_subkey, folder, start_menu
        self.uninstall_key = f"{hive}\\{UNINSTALL_SUBKEY}"

    def __str__(self):
        return self.name


def make_scopes():
    """All users', and the current user's, found where wine keeps them."""
    local = run(wine, "cmd", "/c", "echo %LOCALAPPDATA%").stdout.decode().strip()
    assert re.match(r"C:\\users\\[^\\]+\\AppData\\Local$", local, re.I), f"LOCALAPPDATA is {local!r}"
    roaming = os.path.join(os.path.dirname(unix_path(local)), "Roaming", "Microsoft", "Windows", "Start Menu")
    return (Scope("for all users", "/AllUsers", "HKLM", r"SYSTEM\CurrentControlSet\Control\Session Manager\Environment",
                  "C:\\Program Files\\longadd", ALL_USERS_MENU),
            Scope("for the current user", "/CurrentUser", "HKCU", "Environment", local + "\\Programs\\longadd",
                  roaming))


SCOPES = ()  # set by main(), once wine runs


def other(scope):
    return SCOPES[1] if scope is SCOPES[0] else SCOPES[0]


def path_value(scope):
    """The scope's PATH exactly as the registry holds it: (type, text), or None where there is no value."""
    with tempfile.TemporaryDirectory() as folder:
        data_file = os.path.join(folder, "path.bin")
        done = read_through_wine(wine, registry_value, "get", scope.hive, scope.environment_subkey, "Path",
                                 data_file)
        kind = done.stdout.decode().strip()
        assert done.returncode == 0, f"registry_value get failed: status {done.returncode} {done.stdout!r} " \
                                     f"{done.stderr!r}"
        if kind == "none":
            return None
        with open(data_file, "rb") as file:
            text = file.read().decode("utf-16-le")
    return kind, text[:-1] if text.endswith("\0") else text


def set_value(hive, subkey, name, kind, text):
    """Sets one string value to exactly this, of any length."""
    with tempfile.TemporaryDirectory() as folder:
        data_file = os.path.join(folder, "value.bin")
        with open(data_file, "wb") as file:
            file.write((text + "\0").encode("utf-16-le"))
        done = run(wine, registry_value, "set", hive, subkey, name, kind, data_file)
    assert done.returncode == 0, f"registry_value set {name}: {done.stdout!r} {done.stderr!r}"


def set_path_value(scope, value):
    """Sets the scope's PATH to exactly this, of any length, or removes it (None)."""
    if value is None:
        run(wine, registry_value, "delete", scope.hive, scope.environment_subkey, "Path")
    else:
        set_value(scope.hive, scope.environment_subkey, "Path", *value)
    assert path_value(scope) == value, "PATH not set as asked"


def path_entries(scope):
    value = path_value(scope)
    return [entry.lower() for entry in (value[1] if value else "").split(";")]


def briefly(value):
    """A PATH value as a message shows it: its type, its length and how it ends."""
    return value and (value[0], len(value[1]), value[1][-60:])


PATHS_BEFORE = {}  # each scope's PATH before the test, set by main()


def outside_the_scope(scope):
    """What an install, update or uninstall in this scope must not have touched: the other scope."""
    rest = other(scope)
    problems = []
    if registry(rest.uninstall_key) is not None:
        problems.append(f"a registration {rest}: {rest.uninstall_key}")
    if os.path.exists(unix_path(rest.folder)):
        problems.append(f"{rest.folder} is there")
    entries = start_menu_entries([rest.start_menu])
    if entries:
        problems.append(f"in the Start menu {rest}: {entries}")
    if path_value(rest) != PATHS_BEFORE[rest.hive]:
        problems.append(f"the PATH {rest} changed")
    return problems


def files_in(folder):
    return set(os.listdir(folder)) if os.path.isdir(folder) else set()


def make_installer(work):
    done = run(cpack, "-G", "NSIS", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", work,
               "-D", f"CPACK_OUTPUT_FILE_PREFIX={work}")
    found = glob.glob(os.path.join(work, "*.exe"))
    return found[0] if done.returncode == 0 and len(found) == 1 else None


def resources(program):
    """The version fields and the manifest of a Windows program, read through Windows' own calls."""
    text = read_through_wine(wine, pe_resources, program).stdout.decode(errors="replace").replace("\r", "")
    fields_text, _, manifest = text.partition("Manifest:\n")
    return dict(line.split("=", 1) for line in fields_text.splitlines() if "=" in line), manifest


def icon_sizes(program):
    """The sizes of the program's icon that Windows loads as such, through its own calls."""
    fields, _ = resources(program)
    return fields.get("Icons", "none")


def installed_as_expected(scope, folder, what):
    """The checks that hold after every install into folder, in the scope."""
    problems = []
    missing = INSTALLED_FILES - files_in(unix_path(folder))
    if missing:
        problems.append(f"missing {', '.join(sorted(missing))}")
    values = registry(scope.uninstall_key)
    if values is None:
        return outcome(what, problems + [f"no registration under {scope.uninstall_key}"])
    own = files_in(unix_path(folder)) & INSTALLED_FILES
    size_kib = (sum(os.path.getsize(os.path.join(unix_path(folder), name)) for name in own) + 1023) // 1024
    wanted = {
        "DisplayName": ("REG_SZ", "longadd"),
        "DisplayVersion": ("REG_SZ", version),
        "Publisher": ("REG_SZ", PUBLISHER),
        "DisplayIcon": ("REG_SZ", f"{folder}\\longadd.exe,0"),
        "InstallLocation": ("REG_SZ", folder),
        "UninstallString": ("REG_SZ", f'"{folder}\\Uninstall.exe"'),
        "QuietUninstallString": ("REG_SZ", f'"{folder}\\Uninstall.exe" /S'),
        "URLInfoAbout": ("REG_SZ", HOMEPAGE.decode()),
        "HelpLink": ("REG_SZ", HOMEPAGE.decode()),
        "URLUpdateInfo": ("REG_SZ", HOMEPAGE.decode()),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    problems += [f"{name} is {values.get(name)}, not {value}" for name, value in wanted.items()
                 if values.get(name) != value]
    kind, data = values.get("EstimatedSize", (None, "0"))
    if kind != "REG_DWORD" or abs(int(data, 16) - size_kib) > 4:
        problems.append(f"EstimatedSize is {values.get('EstimatedSize')}, not about {size_kib} KiB as a DWORD")
    if values.get("AddedToPath", ("REG_DWORD", "0x1"))[0] != "REG_DWORD":
        problems.append(f"AddedToPath is {values['AddedToPath']}, not a DWORD")
    entries = start_menu_entries([scope.start_menu])
    if len(entries) != 1 or not entries[0].endswith(os.path.join("Programs", "longadd.lnk")):
        problems.append(f"the Start menu {scope} holds {entries}, not one shortcut Programs\\longadd.lnk")
    else:
        with open(entries[0], "rb") as file:
            target = file.read()
        if os.path.basename(unix_path(folder)).encode() not in target or b"longadd.exe" not in target:
            problems.append("the shortcut does not lead to the installed longadd.exe")
    return outcome(f"{scope}: {what}", problems + outside_the_scope(scope))


TEST_ROOT = f"C:\\longadd-installer-test-{os.getpid()}"


def status_is(done, wanted, what):
    """No problem when the status is the one wanted; otherwise the status and what the program said."""
    if done.returncode == wanted:
        return []
    said = (done.stdout + done.stderr).decode(errors="replace").strip()
    return [f"{what}: status {done.returncode}, not {wanted}" + (f"; it said {said[-600:]!r}" if said else "")]


def uninstall(folder):
    """The uninstaller run as the installer runs it, waiting (_?=), which leaves itself behind."""
    done = run(wine, folder + "\\Uninstall.exe", "/S", f"_?={folder}")
    if done.returncode == 0:
        shutil.rmtree(unix_path(folder), ignore_errors=True)
    return done


def the_installer(installer):
    """What Windows shows of the installer file itself."""
    fields, _ = resources(installer)
    wanted = {"ProductName": "longadd", "ProductVersion": version, "FileVersion": version,
              "CompanyName": PUBLISHER, "Icons": ICON_SIZES}
    problems = [f"{name} is {fields.get(name)!r}, not {value!r}" for name, value in wanted.items()
                if fields.get(name) != value]
    return [outcome("the installer carries version information and longadd's icon", problems)]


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


def quiet_uninstall(scope, gone):
    """The uninstall as Apps runs it, from the registration: the uninstaller copies itself away and returns at
    once, so this waits until the registration and the path gone (the folder, or a file in it) are gone."""
    quiet = registry(scope.uninstall_key).get("QuietUninstallString", ("", ""))[1]
    done = run(wine, *shlex.split(quiet.replace("\\", "\\\\")))
    wait_until(lambda: not os.path.exists(unix_path(gone)) and registry(scope.uninstall_key) is None,
               timeout=60.0, interval=0.2)
    return done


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


def write_file(windows_path, data):
    os.makedirs(os.path.dirname(unix_path(windows_path)), exist_ok=True)
    with open(unix_path(windows_path), "wb") as file:
        file.write(data)


def read_file(windows_path):
    try:
        with open(unix_path(windows_path), "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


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


def while_running(installer, scope):
    """longadd.exe waiting for its first number while it is uninstalled, then updated."""
    folder = TEST_ROOT
    results = [outcome(f"{scope}: installed", status_is(run(wine, installer, "/S", scope.switch, f"/D={folder}"), 0,
                                                        "install"))]
    program = subprocess.Popen([wine, folder + "\\longadd.exe"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    KEPT_RUNNING["longadd.exe"] += 1
    try:
        # It shows the first prompt before it reads: running from then on.
        shown = b""
        while dialogue_texts.FIRST_PROMPT not in shown:
            piece = program.stdout.read1(4096)
            if not piece:
                return results + [outcome(f"{scope}: longadd.exe runs", [f"it ended: {shown!r}"])]
            shown += piece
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
             ["/D=C:\\windows\\longadd"], ["/D=C:\\users\\Public"], ["/D=longadd"]]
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
    problems = status_is(run(wine, installer, "/S", everyone.switch, f"/D={me.folder}"), 4, "install")
    if registry(everyone.uninstall_key) != registered or INSTALLED_FILES - files_in(unix_path(me.folder)):
        problems.append("something was changed")
    results.append(outcome("/AllUsers into the current user's install folder: refused, nothing changed", problems))
    problems = status_is(uninstall(me.folder), 0, "uninstall for the current user")
    if registry(me.uninstall_key) is not None or start_menu_entries([me.start_menu]):
        problems.append("the current user's install was not removed whole")
    if INSTALLED_FILES - files_in(unix_path(everyone.folder)) or registry(everyone.uninstall_key) != registered or \
            len(start_menu_entries([everyone.start_menu])) != 1:
        problems.append("the install for all users was touched")
    results.append(outcome("uninstalling the current user's install leaves the one for all users whole", problems))
    return results


def snapshot(scope, folder):
    """What a user sees of an install: its files' bytes, its registration, its shortcut and PATH."""
    files = {name: read_file(folder + "\\" + name) for name in sorted(files_in(unix_path(folder)))}
    return files, registry(scope.uninstall_key), start_menu_entries([scope.start_menu]), path_value(scope)


class Held:
    """A file held open by another program, as an editor or a virus scanner holds it, while in the with block."""

    def __init__(self, windows_path):
        self.process = subprocess.Popen([wine, hold_file, windows_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, start_new_session=True)

    def __enter__(self):
        KEPT_RUNNING["hold_file.exe"] += 1
        said = self.process.stdout.readline()
        assert said.strip() == b"held", f"hold_file: {said!r} {self.process.stderr.read()!r}"
        return self

    def __exit__(self, *exception):
        self.process.stdin.close()
        self.process.wait(timeout=TIMEOUT)
        KEPT_RUNNING["hold_file.exe"] -= 1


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
    too_long = TEST_ROOT + "-toolong\\" + "x" * 256
    problems = status_is(run(wine, installer, "/S", f"/D={too_long}"), 2, "install")
    if snapshot(scope, folder) != before:
        problems.append("the install there before was changed")
    if os.path.exists(unix_path(TEST_ROOT + "-toolong")):
        problems.append("a part of the folder was made and left")
    results.append(outcome(f"{scope}: a folder that cannot be made (a name of 256 characters): status 2, the install "
                           "there before whole", problems + outside_the_scope(scope)))
    # README.txt would stay the old one, half an update (2); longadd.exe is in use (5), for the uninstall too.
    for name, refused in (("README.txt", [("update", [installer, "/S"], 2)]),
                          ("longadd.exe", [("update", [installer, "/S"], 5),
                                           ("uninstall", [folder + "\\Uninstall.exe", "/S", f"_?={folder}"], 5)])):
        problems = []
        with Held(folder + "\\" + name):
            for what, command, wanted in refused:
                problems += status_is(run(wine, *command), wanted, what)
        if snapshot(scope, folder) != before:
            problems.append("the install was changed")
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
    for given, full in ((TEST_ROOT + "-dot\\longadd.", TEST_ROOT + "-dot\\longadd"),
                        (TEST_ROOT + "-dd\\\\longadd", TEST_ROOT + "-dd\\longadd"),
                        (TEST_ROOT + "-x\\..\\" + ntpath.basename(TEST_ROOT) + "-dotdot\\longadd",
                         TEST_ROOT + "-dotdot\\longadd")):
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


def repair(installer, scope):
    """An install whose Uninstall.exe or registration is gone, or that the waiting uninstall has left: installing
    into its folder again repairs it, as the files left carry longadd's mark."""
    results = []
    folder = TEST_ROOT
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


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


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


def clean_up():
    """Whatever a case left behind must not meet the next case or the next run in this prefix."""
    for folder in glob.glob(unix_path(TEST_ROOT) + "*") + [unix_path(scope.folder) for scope in SCOPES]:
        shutil.rmtree(folder, ignore_errors=True)
    for entry in start_menu_entries():
        if os.path.isdir(entry):
            shutil.rmtree(entry, ignore_errors=True)
        elif os.path.exists(entry):
            os.remove(entry)
    for key in [scope.uninstall_key for scope in SCOPES] + VENDOR_KEYS:
        if registry(key) is not None:
            run(wine, "reg", "delete", key, "/f")
    for scope in SCOPES:
        if path_value(scope) != PATHS_BEFORE[scope.hive]:
            set_path_value(scope, PATHS_BEFORE[scope.hive])


SCENARIOS = [life_cycle, *[path_case(*row) for row in PATH_CASES], shared_folder, stray_uninstaller, while_running,
             unknown_switches, tampered_location, foreign_file_in_the_folder, path_unreadable_at_uninstall,
             both_scopes, failures_are_said, damaged_installer, folder_spellings, planted_uninstaller, repair,
             users_shortcut, first_release, second_release]


# winemenubuilder, which each shortcut would start, could still hold a file open when the next step runs, and
# would write menu entries into $HOME.
WORKER_ENVIRONMENT = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")


def worker(installer, jobs):
    """Runs its share of the cases, in the prefix of its own that WINEPREFIX names, with a wineserver that stays
    until it ends; worker 0 also looks at the installer file."""
    global SCOPES
    # A server that outlives each wine call, so that none waits for the last one to go; it ends a minute after
    # the last program of its prefix, should this worker itself be ended first.
    subprocess.run(["wineserver", "-p60"], check=True, timeout=TIMEOUT)
    results = []
    try:
        # Its output to nowhere: wine's services, which it starts, would hold a pipe open as long as they run.
        booted = subprocess.run([wine, "wineboot"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=600)
        results.append(outcome(f"wine prefix {os.path.basename(PREFIX)} made", status_is(booted, 0, "wineboot")))
        SCOPES = make_scopes()
        for scope in SCOPES:
            PATHS_BEFORE[scope.hive] = path_value(scope)
        assert PATHS_BEFORE["HKLM"], "no system PATH to compare with"
        print(f"{os.path.basename(PREFIX)}: made in {time.monotonic() - STARTED:.0f} s", flush=True)
        if 0 in jobs:
            results += the_installer(installer)
        for job in jobs:
            scenario, scope = SCENARIOS[job // 2], SCOPES[job % 2]
            try:
                results += scenario(installer, scope)
            except Exception:  # the case fails; the rest of the share still runs
                results.append(outcome(f"{scope}: {scenario.__name__} ended early", [traceback.format_exc()]))
            finally:
                clean_up()
        print(f"{os.path.basename(PREFIX)}: its {len(jobs)} cases done in {time.monotonic() - STARTED:.0f} s",
              flush=True)
    except Exception:  # the prefix could not be set up: its cases are not run, and that fails
        results.append(outcome(f"{os.path.basename(PREFIX)} set up for its cases", [traceback.format_exc()]))
    finally:
        subprocess.run(["wineserver", "-k"], timeout=TIMEOUT)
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
        count = max(1, min(len(jobs), 6, len(os.sched_getaffinity(0))))  # the cores it may run on
        workers = []
        for number in range(count):
            prefix = os.path.join(work, f"prefix-{number}")
            os.mkdir(prefix)
            shares = ",".join(str(job) for job in jobs[number::count])
            # Each starts its own case lines and tally; its output is read whole once it has ended.
            log = open(os.path.join(work, f"worker-{number}.log"), "w+b")
            workers.append((subprocess.Popen([sys.executable, __file__, *ARGUMENTS, "--worker", installer, shares],
                                             env=WORKER_ENVIRONMENT | {"WINEPREFIX": prefix}, stdout=log,
                                             stderr=subprocess.STDOUT, start_new_session=True), log))
        for number, (process, log) in enumerate(workers):
            status = process.wait()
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
    if sys.argv[13:14] == ["--worker"]:
        finish(worker(sys.argv[14], [int(job) for job in sys.argv[15].split(",") if job]))
    only = set(sys.argv[14:]) if sys.argv[13:14] == ["--only"] else set()
    finish(main(only))
