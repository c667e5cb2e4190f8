#!/usr/bin/env python3
"""Makes the Windows installer with CPack and tries it under wine as a user would.

One install's life, each step checked as Windows would show it: a silent
install into a fresh folder (the files, the registration under Apps, one
Start-menu shortcut, PATH untouched, the version fields and the manifest);
the installed longadd.exe run with piped input; an update without /D, which
must stay in that folder; a reinstall into another folder with /ADDTOPATH,
which must leave nothing of the first; and the quiet uninstall that Apps
runs, which must leave no file, shortcut, registry key or PATH entry.

    windows_installer.py CPACK BUILD_DIR WINE PE_RESOURCES_EXE HOMEPAGE_FILE VERSION
"""
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

from polling import wait_until
from report import finish, outcome

cpack, build_dir, wine, pe_resources, homepage_file, version = sys.argv[1:7]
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


def run(*command, stdin_bytes=b""):
    return subprocess.run(list(command), input=stdin_bytes, capture_output=True, timeout=TIMEOUT,
                          start_new_session=True)


def unix_path(windows_path):
    drive, rest = windows_path.split(":", 1)
    assert drive.upper() == "C"
    return os.path.join(PREFIX, "drive_c", *rest.strip("\\").split("\\"))


def start_menu_entries():
    """Every shortcut or folder of ours anywhere in the Start menus."""
    found = []
    for menu in glob.glob(os.path.join(PREFIX, "drive_c", "**", "Start Menu"), recursive=True):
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


def system_path():
    # Value names are not case-sensitive: wine's own is "PATH", Windows' "Path".
    values = {name.lower(): value for name, value in (registry(ENVIRONMENT_KEY) or {}).items()}
    return values.get("path", (None, None))[1]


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
    size_kib = sum(os.path.getsize(os.path.join(unix_path(folder), name)) for name in files_in(unix_path(folder)))
    size_kib = (size_kib + 1023) // 1024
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


def main():
    results = []
    first = f"C:\\longadd-installer-test-{os.getpid()}"
    second = f"C:\\longadd-installer-test-{os.getpid()}-moved"
    path_before = system_path()
    assert path_before, "no system PATH to compare with"
    with tempfile.TemporaryDirectory() as work:
        installer = make_installer(work)
        results.append(outcome("CPack makes the installer", [] if installer else ["no installer made"]))
        if not installer:
            return results
        try:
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
                      "LegalCopyright": "Copyright (c) 2026 the longadd developers"}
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
        finally:
            # Whatever a failed case left behind must not meet the next run in this prefix.
            for folder in (first, second, "C:\\Program Files\\longadd"):
                shutil.rmtree(unix_path(folder), ignore_errors=True)
            for entry in start_menu_entries():
                if os.path.isdir(entry):
                    shutil.rmtree(entry, ignore_errors=True)
                elif os.path.exists(entry):
                    os.remove(entry)
            for key in (UNINSTALL_KEY, VENDOR_KEY):
                if registry(key) is not None:
                    run(wine, "reg", "delete", key, "/f")
            if path_before is not None and system_path() != path_before:
                run(wine, "reg", "add", ENVIRONMENT_KEY, "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", path_before, "/f")
    return results


if __name__ == "__main__":
    finish(main())
