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

    windows_installer.py CPACK BUILD_DIR WINE PE_RESOURCES_EXE REGISTRY_VALUE_EXE HOMEPAGE_FILE VERSION
"""
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

from polling import wait_until
from report import finish, outcome

cpack, build_dir, wine, pe_resources, registry_value, homepage_file, version = sys.argv[1:8]
TIMEOUT = 120
PREFIX = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
UNINSTALL_SUBKEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\longadd"
# Where CPack's stock installer would have left a key of its own.
VENDOR_KEYS = [rf"{hive}\Software\{vendor}" for hive in ("HKLM", "HKCU")
               for vendor in ("the longadd developers", "The longadd developers")]
PUBLISHER = "The longadd developers"
INSTALLED_FILES = {"longadd.exe", "README.txt", "LICENSE.txt", "Uninstall.exe"}
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
with open(homepage_file, "rb") as file:
    HOMEPAGE = file.read().rstrip(b"\n")
SUM_SHOWN = (b"\n\t\t\t\t " + HOMEPAGE + b" \n\n\n\n enter Long number 1 :  enter Long number 2 : "
             b"\n     579\n\n")
ICON_SIZES = "16 32 48 256"


def commit_year():
    """The year the copyright notices carry: of SOURCE_DATE_EPOCH, else of the commit built, else this one."""
    seconds = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not seconds.isdigit():
        done = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=os.path.dirname(os.path.abspath(__file__)),
                              capture_output=True, text=True)
        seconds = done.stdout.strip() if done.returncode == 0 else str(int(time.time()))
    return time.gmtime(int(seconds)).tm_year


def run(*command, stdin_bytes=b""):
    return subprocess.run(list(command), input=stdin_bytes, capture_output=True, timeout=TIMEOUT,
                          start_new_session=True)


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


def set_path_value(scope, value):
    """Sets the scope's PATH to exactly this, of any length, or removes it (None)."""
    if value is None:
        run(wine, registry_value, "delete", scope.hive, scope.environment_subkey, "Path")
    else:
        kind, text = value
        with tempfile.TemporaryDirectory() as folder:
            data_file = os.path.join(folder, "path.bin")
            with open(data_file, "wb") as file:
                file.write((text + "\0").encode("utf-16-le"))
            assert run(wine, registry_value, "set", scope.hive, scope.environment_subkey, "Path", kind,
                       data_file).returncode == 0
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
    return [] if done.returncode == wanted else [f"{what}: status {done.returncode}, not {wanted}"]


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

    # As Apps runs it: the uninstaller copies itself away and returns at once.
    quiet = registry(scope.uninstall_key).get("QuietUninstallString", ("", ""))[1]
    done = run(wine, *shlex.split(quiet.replace("\\", "\\\\")))
    wait_until(lambda: not os.path.exists(unix_path(second)) and registry(scope.uninstall_key) is None,
               timeout=60.0, interval=0.2)
    problems = status_is(done, 0, "uninstall")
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
    def scenario(installer, scope):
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
    return scenario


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
    try:
        # It shows the first prompt before it reads: running from then on.
        shown = b""
        while b"enter Long number 1" not in shown:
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
    results.append(outcome(f"{scope}: once it has ended, the uninstall goes through",
                           status_is(uninstall(folder), 0, "uninstall")))
    return results


def unknown_switches(installer, scope):
    results = []
    cases = [["/BOGUS"], ["/ADDTOPAT"], ["/s"], ["/D=C:\\"], ["/CurrentUsers"]]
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


def main():
    global SCOPES
    SCOPES = make_scopes()
    for scope in SCOPES:
        PATHS_BEFORE[scope.hive] = path_value(scope)
    assert PATHS_BEFORE["HKLM"], "no system PATH to compare with"
    with tempfile.TemporaryDirectory() as work:
        installer = make_installer(work)
        results = [outcome("CPack makes the installer", [] if installer else ["no installer made"])]
        if not installer:
            return results
        results += the_installer(installer)
        clean_up()  # what an earlier run, stopped half-way, may have left
        scenarios = [life_cycle, *[path_case(*row) for row in PATH_CASES], shared_folder, stray_uninstaller,
                     while_running, unknown_switches, tampered_location, foreign_file_in_the_folder,
                     path_unreadable_at_uninstall, both_scopes]
        for scenario in scenarios:
            for scope in SCOPES:
                try:
                    results += scenario(installer, scope)
                finally:
                    clean_up()
    return results


if __name__ == "__main__":
    finish(main())
