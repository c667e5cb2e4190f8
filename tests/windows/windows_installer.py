#!/usr/bin/env python3
"""Makes the Windows installer with CPack and tries it under wine as a user would.

One install's life, each step checked as Windows would show it: a silent
install into a fresh folder (the files, the registration under Apps, one
Start-menu shortcut, PATH untouched, the version fields and the manifest);
the installed longadd.exe run with piped input; an update without /D, which
must stay in that folder; a reinstall into another folder with /ADDTOPATH,
which must leave nothing of the first; and the quiet uninstall that Apps
runs, which must leave no file, shortcut, registry key or PATH entry.

Then what must harm nothing a user has, a table each: PATHs of several kinds
and lengths, each given back exactly after install, update and uninstall;
a folder holding the user's own files of the same names; a stray copy of the
uninstaller; uninstalling and updating while longadd.exe runs; unknown
switches; and a registration pointing at another program's folder.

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
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\longadd"
VENDOR_KEY = r"HKLM\Software\the longadd developers"
ENVIRONMENT_KEY = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
INSTALLED_FILES = {"longadd.exe", "README.txt", "LICENSE.txt", "Uninstall.exe"}
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
with open(homepage_file, "rb") as file:
    HOMEPAGE = file.read().rstrip(b"\n")
SUM_SHOWN = (b"\n\t\t\t\t " + HOMEPAGE + b" \n\n\n\n enter Long number 1 :  enter Long number 2 : "
             b"\n     579\n\n")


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


def unix_path(windows_path):
    drive, rest = windows_path.split(":", 1)
    assert drive.upper() == "C"
    return os.path.join(PREFIX, "drive_c", *rest.strip("\\").split("\\"))


def start_menu_entries():
    """Every shortcut or folder of ours in the Start menus: all users' and each
    user's, where Windows keeps them (no walk through wine's links into $HOME)."""
    found = []
    menus = [os.path.join(PREFIX, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu")] + \
        glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "AppData", "Roaming", "Microsoft", "Windows",
                               "Start Menu"))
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
    done = run(wine, "reg", "query", key)
    if done.returncode != 0:
        return None
    values = {}
    for line in done.stdout.decode(errors="replace").splitlines():
        match = re.match(r"\s{4}(.*?)\s{4}(REG_\w+)\s{4}(.*)$", line)
        if match:
            values[match.group(1)] = (match.group(2), match.group(3).strip())
    return values


ENVIRONMENT_SUBKEY = ENVIRONMENT_KEY.split("\\", 1)[1]


def path_value():
    """The system PATH exactly as the registry holds it: (type, text), or None."""
    with tempfile.TemporaryDirectory() as folder:
        data_file = os.path.join(folder, "path.bin")
        done = run(wine, registry_value, "get", "HKLM", ENVIRONMENT_SUBKEY, "Path", data_file)
        kind = done.stdout.decode().strip()
        assert done.returncode == 0, f"registry_value get failed: {done.stderr!r}"
        if kind == "none":
            return None
        with open(data_file, "rb") as file:
            text = file.read().decode("utf-16-le")
    return kind, text[:-1] if text.endswith("\0") else text


def set_path_value(kind, text):
    """Sets the system PATH to exactly this, of any length."""
    with tempfile.TemporaryDirectory() as folder:
        data_file = os.path.join(folder, "path.bin")
        with open(data_file, "wb") as file:
            file.write((text + "\0").encode("utf-16-le"))
        assert run(wine, registry_value, "set", "HKLM", ENVIRONMENT_SUBKEY, "Path", kind, data_file).returncode == 0
    assert path_value() == (kind, text), "PATH not set as asked"


def system_path():
    value = path_value()
    return value[1] if value else None


def path_entries():
    return [entry.lower() for entry in (system_path() or "").split(";")]


def files_in(folder):
    return set(os.listdir(folder)) if os.path.isdir(folder) else set()


def make_installer(work):
    done = run(cpack, "-G", "NSIS", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", work,
               "-D", f"CPACK_OUTPUT_FILE_PREFIX={work}")
    found = glob.glob(os.path.join(work, "*.exe"))
    return found[0] if done.returncode == 0 and len(found) == 1 else None


def resources(program):
    """The version fields and the manifest of a Windows program, read through Windows' own calls."""
    text = run(wine, pe_resources, program).stdout.decode(errors="replace").replace("\r", "")
    fields_text, _, manifest = text.partition("Manifest:\n")
    return dict(line.split("=", 1) for line in fields_text.splitlines() if "=" in line), manifest


def installed_as_expected(folder, what):
    """The checks that hold after every install into folder."""
    problems = []
    missing = INSTALLED_FILES - files_in(unix_path(folder))
    if missing:
        problems.append(f"missing {', '.join(sorted(missing))}")
    values = registry(UNINSTALL_KEY)
    if values is None:
        return outcome(what, problems + ["no registration under Uninstall"])
    own = files_in(unix_path(folder)) & INSTALLED_FILES
    size_kib = (sum(os.path.getsize(os.path.join(unix_path(folder), name)) for name in own) + 1023) // 1024
    wanted = {
        "DisplayName": ("REG_SZ", "longadd"),
        "DisplayVersion": ("REG_SZ", version),
        "Publisher": ("REG_SZ", "the longadd developers"),
        "InstallLocation": ("REG_SZ", folder),
        "UninstallString": ("REG_SZ", f'"{folder}\\Uninstall.exe"'),
        "QuietUninstallString": ("REG_SZ", f'"{folder}\\Uninstall.exe" /S'),
        "URLInfoAbout": ("REG_SZ", HOMEPAGE.decode()),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    problems += [f"{name} is {values.get(name)}, not {value}" for name, value in wanted.items()
                 if values.get(name) != value]
    kind, data = values.get("EstimatedSize", (None, "0"))
    if kind != "REG_DWORD" or abs(int(data, 16) - size_kib) > 4:
        problems.append(f"EstimatedSize is {values.get('EstimatedSize')}, not about {size_kib} KiB as a DWORD")
    entries = start_menu_entries()
    if len(entries) != 1 or not entries[0].endswith(os.path.join("Programs", "longadd.lnk")):
        problems.append(f"the Start menu holds {entries}, not one shortcut Programs\\longadd.lnk")
    else:
        with open(entries[0], "rb") as file:
            target = file.read()
        if os.path.basename(unix_path(folder)).encode() not in target or b"longadd.exe" not in target:
            problems.append("the shortcut does not lead to the installed longadd.exe")
    return outcome(what, problems)


TEST_ROOT = f"C:\\longadd-installer-test-{os.getpid()}"
DEFAULT_FOLDER = "C:\\Program Files\\longadd"


def status_is(done, wanted, what):
    return [] if done.returncode == wanted else [f"{what}: status {done.returncode}, not {wanted}"]


def uninstall(folder):
    """The uninstaller run as the installer runs it, waiting (_?=), which leaves itself behind."""
    done = run(wine, folder + "\\Uninstall.exe", "/S", f"_?={folder}")
    if done.returncode == 0:
        shutil.rmtree(unix_path(folder), ignore_errors=True)
    return done


def life_cycle(installer):
    """A fresh install, the installed program, an update, a reinstall elsewhere, the quiet uninstall."""
    results = []
    first = TEST_ROOT
    second = TEST_ROOT + "-moved"
    path_before = system_path()
    fields, _ = resources(installer)
    wanted = {"ProductName": "longadd", "ProductVersion": version, "FileVersion": version}
    problems = [f"{name} is {fields.get(name)!r}, not {value!r}" for name, value in wanted.items()
                if fields.get(name) != value]
    results.append(outcome("the installer carries version information of its own", problems))

    done = run(wine, installer, "/S", f"/D={first}")
    results.append(outcome("a silent install into a fresh folder", [f"status {done.returncode}"]
                           * (done.returncode != 0)))
    results.append(installed_as_expected(first, "the files, the registration under Apps and one "
                                                "Start-menu shortcut are there"))
    results.append(outcome("PATH is left alone unless asked",
                           [] if system_path() == path_before else [f"PATH is now {system_path()!r}"]))

    program = first + "\\longadd.exe"
    done = run(wine, program, stdin_bytes=b"123 456\n")
    shown = done.stdout.replace(b"\r\n", b"\n")
    results.append(outcome("the installed longadd.exe gives the sum",
                           [] if (shown, done.returncode) == (SUM_SHOWN, 0)
                           else [repr((done.stdout, done.stderr, done.returncode))]))

    fields, manifest = resources(program)
    wanted = {"ProductName": "longadd", "FileVersion": version, "ProductVersion": version,
              "OriginalFilename": "longadd.exe",
              "LegalCopyright": f"Copyright (c) {commit_year()} the longadd developers"}
    problems = [f"{name} is {fields.get(name)!r}, not {value!r}" for name, value in wanted.items()
                if fields.get(name) != value]
    if not fields.get("FileDescription"):
        problems.append("no FileDescription")
    if 'level="asInvoker"' not in manifest or WINDOWS_10_AND_11 not in manifest:
        problems.append(f"no manifest asking for asInvoker on Windows 10 and 11: {manifest!r}")
    results.append(outcome("the installed file carries its version information and manifest", problems))

    done = run(wine, installer, "/S")
    problems = [f"status {done.returncode}"] * (done.returncode != 0)
    moved_to_default = os.path.exists(unix_path("C:\\Program Files\\longadd"))
    if moved_to_default:
        problems.append("it installed into Program Files instead")
    results.append(outcome("an update without /D stays in the installed folder", problems))
    results.append(installed_as_expected(first, "after the update: the same files, registration and "
                                                "shortcut"))

    done = run(wine, installer, "/S", "/ADDTOPATH", f"/D={second}")
    problems = [f"status {done.returncode}"] * (done.returncode != 0)
    left = files_in(unix_path(first)) | ({"the folder"} if os.path.exists(unix_path(first)) else set())
    if left:
        problems.append(f"left in the old folder: {sorted(left)}")
    if second.lower() not in path_entries() or first.lower() in path_entries():
        problems.append(f"PATH is {system_path()!r}")
    results.append(outcome("a reinstall elsewhere with /ADDTOPATH removes the old install whole and "
                           "adds the new folder to PATH", problems))
    results.append(installed_as_expected(second, "after the reinstall: one registration, for the new folder"))

    # As Apps runs it: the uninstaller copies itself away and returns at once.
    quiet = registry(UNINSTALL_KEY).get("QuietUninstallString", ("", ""))[1]
    done = run(wine, *shlex.split(quiet.replace("\\", "\\\\")))
    wait_until(lambda: not os.path.exists(unix_path(second)) and registry(UNINSTALL_KEY) is None,
               timeout=60.0, interval=0.2)
    problems = [f"status {done.returncode}"] * (done.returncode != 0)
    if os.path.exists(unix_path(second)):
        problems.append(f"left in the folder: {sorted(files_in(unix_path(second)))}")
    if start_menu_entries():
        problems.append(f"left in the Start menu: {start_menu_entries()}")
    for key in (UNINSTALL_KEY, VENDOR_KEY):
        if registry(key) is not None:
            problems.append(f"the key {key} is still there")
    if system_path() != path_before:
        problems.append(f"PATH is {system_path()!r}, not {path_before!r}")
    results.append(outcome("the quiet uninstall leaves no file, shortcut, registry key or PATH entry",
                           problems))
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
# The PATH before, and what adding the folder does: "added", "there already"
# (the user's own entry, which stays), or "left" (cannot be changed: the
# install says so with status 6 and leaves PATH as it was).
PATH_CASES = [
    ("a short PATH as wine keeps it (REG_EXPAND_SZ)", None, "added"),
    ("REG_SZ with a trailing ';' and an empty entry", ("REG_SZ", "C:\\windows\\system32;;C:\\windows;"), "added"),
    ("the folder there already, the user's own, in other case and with a backslash",
     ("REG_EXPAND_SZ", "%SystemRoot%\\system32;" + PATH_FOLDER.upper() + "\\;C:\\Tools"), "there already"),
    ("1,023 characters", ("REG_EXPAND_SZ", padded_path(1023)), "added"),
    ("1,024 characters", ("REG_EXPAND_SZ", padded_path(1024)), "added"),
    ("6,000 characters", ("REG_EXPAND_SZ", padded_path(6000)), "added"),
    ("32,767 characters once the folder is added", ("REG_EXPAND_SZ", padded_path(32767 - len(PATH_FOLDER) - 1)),
     "added"),
    ("one character too long for the folder", ("REG_EXPAND_SZ", padded_path(32767 - len(PATH_FOLDER))), "left"),
    ("longer than a variable holds", ("REG_EXPAND_SZ", padded_path(40000)), "left"),
]


def added_to_path_recorded():
    return (registry(UNINSTALL_KEY) or {}).get("AddedToPath") == ("REG_DWORD", "0x1")


def path_case(name, value, effect):
    def scenario(installer):
        before = value or path_value()
        set_path_value(*before)
        kind, text = before
        added = (kind, f"{text};{PATH_FOLDER}" if text else PATH_FOLDER)
        after = added if effect == "added" else before
        results = []
        for step, switches in (("install with /ADDTOPATH", ["/ADDTOPATH"]), ("update without it", [])):
            done = run(wine, installer, "/S", *switches, f"/D={PATH_FOLDER}")
            wanted_status = 6 if effect == "left" and switches else 0
            problems = status_is(done, wanted_status, step)
            if path_value() != after:
                shown = path_value()
                problems.append(f"PATH is {shown and (shown[0], len(shown[1]), shown[1][-60:])}, "
                                f"not {(after[0], len(after[1]), after[1][-60:])}")
            if added_to_path_recorded() != (effect == "added"):
                problems.append(f"AddedToPath recorded: {added_to_path_recorded()}")
            results.append(outcome(f"PATH {name}: after the {step}, {effect}", problems))
        problems = status_is(uninstall(PATH_FOLDER), 0, "uninstall")
        if path_value() != before:
            problems.append("PATH not given back exactly, with its type")
        results.append(outcome(f"PATH {name}: given back exactly after the uninstall", problems))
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


def shared_folder(installer):
    """/D into a folder of console tools that holds the user's README.txt and LICENSE.txt."""
    folder = TEST_ROOT + "-tools"
    put_users_files(folder)
    done = run(wine, installer, "/S", f"/D={folder}")
    problems = status_is(done, 4, "install") + users_files_kept(folder)
    if files_in(unix_path(folder)) != set(USERS_FILES) or registry(UNINSTALL_KEY) is not None:
        problems.append(f"it installed: {sorted(files_in(unix_path(folder)))}")
    return [outcome("a folder holding the user's README.txt and LICENSE.txt: refused, nothing written", problems)]


def stray_uninstaller(installer):
    """A copy of Uninstall.exe in a folder of the user's, run there."""
    folder, stray = TEST_ROOT, TEST_ROOT + "-stray"
    problems = status_is(run(wine, installer, "/S", f"/D={folder}"), 0, "install")
    put_users_files(stray)
    write_file(stray + "\\Uninstall.exe", read_file(folder + "\\Uninstall.exe"))
    problems += status_is(run(wine, stray + "\\Uninstall.exe", "/S", f"_?={stray}"), 4, "the stray uninstaller")
    problems += users_files_kept(stray)
    if INSTALLED_FILES - files_in(unix_path(folder)) or registry(UNINSTALL_KEY) is None:
        problems.append("the real install was touched")
    return [outcome("a stray copy of the uninstaller deletes nothing and says so", problems)]


def while_running(installer):
    """longadd.exe waiting for its first number while it is uninstalled, then updated."""
    folder = TEST_ROOT
    results = [outcome("installed", status_is(run(wine, installer, "/S", f"/D={folder}"), 0, "install"))]
    program = subprocess.Popen([wine, folder + "\\longadd.exe"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        # It shows the first prompt before it reads: running from then on.
        shown = b""
        while b"enter Long number 1" not in shown:
            piece = program.stdout.read1(4096)
            if not piece:
                return results + [outcome("longadd.exe runs", [f"it ended: {shown!r}"])]
            shown += piece
        registered = registry(UNINSTALL_KEY)
        for what, command in (("uninstall", [folder + "\\Uninstall.exe", "/S", f"_?={folder}"]),
                              ("update", [installer, "/S"])):
            problems = status_is(run(wine, *command), 5, what)
            if INSTALLED_FILES - files_in(unix_path(folder)) or registry(UNINSTALL_KEY) != registered or \
                    len(start_menu_entries()) != 1:
                problems.append("something was removed or changed")
            results.append(outcome(f"the {what} while longadd.exe runs: refused, the install whole and listed",
                                   problems))
    finally:
        program.stdin.close()
        program.wait(timeout=TIMEOUT)
    results.append(outcome("once it has ended, the uninstall goes through",
                           status_is(uninstall(folder), 0, "uninstall")))
    return results


def unknown_switches(installer):
    results = []
    for switches in (["/S", "/BOGUS"], ["/S", "/ADDTOPAT"], ["/S", "/s"], ["/S", "/D=C:\\"]):
        problems = status_is(run(wine, installer, *switches), 3, " ".join(switches))
        if registry(UNINSTALL_KEY) is not None or os.path.exists(unix_path(DEFAULT_FOLDER)):
            problems.append("it installed all the same")
        results.append(outcome(f"{' '.join(switches)}: refused before anything changes", problems))
    return results


def tampered_location(installer):
    """The registration pointing at another program's folder, or at C:\\windows."""
    results = []
    other = TEST_ROOT + "-other"
    with open(pe_resources, "rb") as file:  # a program that is not longadd's uninstaller
        write_file(other + "\\Uninstall.exe", file.read())
    write_file(other + "\\data.txt", b"another program's\r\n")
    for location in (other, "C:\\windows"):
        before = files_in(unix_path(location))
        run(wine, "reg", "add", UNINSTALL_KEY, "/v", "InstallLocation", "/d", location, "/f")
        try:
            problems = status_is(run(wine, installer, "/S"), 0, "install")
            # Wine writes into C:\\windows of its own accord: only longadd's files count.
            if INSTALLED_FILES & (files_in(unix_path(location)) ^ before) or not before <= files_in(unix_path(location)):
                problems.append(f"{location} changed: {sorted(files_in(unix_path(location)) ^ before)}")
            if INSTALLED_FILES - files_in(unix_path(DEFAULT_FOLDER)):
                problems.append("not installed into the default folder")
            results.append(outcome(f"InstallLocation pointing at "
                                   f"{'another program' if location == other else location}: "
                                   "its folder untouched, longadd in the default folder", problems))
        finally:
            # What a failing installer put there must not meet the next run in this prefix.
            for name in INSTALLED_FILES - before:
                if os.path.isfile(os.path.join(unix_path(location), name)):
                    os.remove(os.path.join(unix_path(location), name))
            uninstall(DEFAULT_FOLDER)
    return results


def foreign_file_in_the_folder(installer):
    folder = TEST_ROOT
    problems = status_is(run(wine, installer, "/S", f"/D={folder}"), 0, "install")
    write_file(folder + "\\notes.dat", bytes(300 * 1024))
    problems += status_is(run(wine, installer, "/S"), 0, "update")
    size = int((registry(UNINSTALL_KEY) or {}).get("EstimatedSize", ("", "0"))[1], 16)
    own = (sum(os.path.getsize(os.path.join(unix_path(folder), name)) for name in INSTALLED_FILES) + 1023) // 1024
    if size != own:
        problems.append(f"EstimatedSize {size} KiB, not the install's own {own} KiB")
    problems += status_is(run(wine, folder + "\\Uninstall.exe", "/S", f"_?={folder}"), 0, "uninstall")
    if files_in(unix_path(folder)) != {"notes.dat", "Uninstall.exe"}:  # the waiting uninstaller stays (_?=)
        problems.append(f"left {sorted(files_in(unix_path(folder)))}")
    return [outcome("another file in the folder: not counted in EstimatedSize, kept by the uninstall", problems)]


def clean_up(value_before):
    """Whatever a case left behind must not meet the next case or the next run in this prefix."""
    for folder in glob.glob(unix_path(TEST_ROOT) + "*") + [unix_path(DEFAULT_FOLDER)]:
        shutil.rmtree(folder, ignore_errors=True)
    for entry in start_menu_entries():
        if os.path.isdir(entry):
            shutil.rmtree(entry, ignore_errors=True)
        elif os.path.exists(entry):
            os.remove(entry)
    for key in (UNINSTALL_KEY, VENDOR_KEY):
        if registry(key) is not None:
            run(wine, "reg", "delete", key, "/f")
    if path_value() != value_before:
        set_path_value(*value_before)


def main():
    value_before = path_value()
    assert value_before, "no system PATH to compare with"
    with tempfile.TemporaryDirectory() as work:
        installer = make_installer(work)
        results = [outcome("CPack makes the installer", [] if installer else ["no installer made"])]
        if not installer:
            return results
        scenarios = [life_cycle, *[path_case(*row) for row in PATH_CASES], shared_folder, stray_uninstaller,
                     while_running, unknown_switches, tampered_location, foreign_file_in_the_folder]
        for scenario in scenarios:
            try:
                results += scenario(installer)
            finally:
                clean_up(value_before)
    return results


if __name__ == "__main__":
    finish(main())
