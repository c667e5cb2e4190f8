#!/usr/bin/env python3
"""Makes the Windows installer with CPack and tries it under wine as a user would:
a silent install into a fresh folder, the installed longadd.exe run with piped
input, the Start-menu shortcut, the uninstaller's registration, the version
fields Windows shows, and a silent uninstall that leaves neither the program
nor the shortcut.

    windows_installer.py CPACK BUILD_DIR WINE VERSION_FIELDS_EXE HOMEPAGE_FILE VERSION
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from report import finish, outcome

cpack, build_dir, wine, version_fields, homepage_file, version = sys.argv[1:7]
TIMEOUT = 120
PREFIX = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\longadd"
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


def shortcuts():
    return glob.glob(os.path.join(PREFIX, "drive_c", "**", "Start Menu", "**", "longadd.lnk"), recursive=True)


def registered():
    return run(wine, "reg", "query", UNINSTALL_KEY).returncode == 0


def make_installer(work):
    done = run(cpack, "-G", "NSIS", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", work,
               "-D", f"CPACK_OUTPUT_FILE_PREFIX={work}")
    found = glob.glob(os.path.join(work, "*.exe"))
    return found[0] if done.returncode == 0 and len(found) == 1 else None


def main():
    results = []
    folder = f"C:\\longadd-installer-test-{os.getpid()}"
    installed = unix_path(folder)
    with tempfile.TemporaryDirectory() as work:
        installer = make_installer(work)
        results.append(outcome("CPack makes the installer", [] if installer else ["no installer made"]))
        if not installer:
            return results
        try:
            done = run(wine, installer, "/S", f"/D={folder}")
            missing = [name for name in ("longadd.exe", "README.md", "LICENSE", "Uninstall.exe")
                       if not os.path.isfile(os.path.join(installed, name))]
            results.append(outcome("a silent install puts longadd.exe, README.md and LICENSE in the folder",
                                   [f"status {done.returncode}"] * (done.returncode != 0)
                                   + [f"missing {', '.join(missing)}"] * bool(missing)))

            program = folder + "\\longadd.exe"
            done = run(wine, program, stdin_bytes=b"123 456\n")
            shown = done.stdout.replace(b"\r\n", b"\n")
            results.append(outcome("the installed longadd.exe gives the sum",
                                   [] if (shown, done.returncode) == (SUM_SHOWN, 0)
                                   else [repr((done.stdout, done.stderr, done.returncode))]))

            links = shortcuts()
            problems = [] if len(links) == 1 else [f"shortcuts found: {links}"]
            if len(links) == 1:
                with open(links[0], "rb") as file:
                    target = file.read()
                if os.path.basename(installed).encode() not in target or b"longadd.exe" not in target:
                    problems.append("the shortcut does not lead to the installed longadd.exe")
            results.append(outcome("a Start-menu shortcut named longadd leads to it", problems))

            results.append(outcome("the uninstaller is registered", [] if registered() else ["no registry key"]))

            done = run(wine, version_fields, program)
            fields = dict(line.split("=", 1) for line in done.stdout.decode().replace("\r", "").splitlines()
                          if "=" in line)
            wanted = {"ProductName": "longadd", "FileVersion": version, "ProductVersion": version,
                      "OriginalFilename": "longadd.exe",
                      "LegalCopyright": "Copyright (c) 2026 the longadd developers"}
            problems = [f"{name} is {fields.get(name)!r}, not {value!r}" for name, value in wanted.items()
                        if fields.get(name) != value]
            if not fields.get("FileDescription"):
                problems.append("no FileDescription")
            results.append(outcome("the installed file carries its version information", problems))

            done = run(wine, folder + "\\Uninstall.exe", "/S", f"_?={folder}")
            problems = [f"status {done.returncode}"] * (done.returncode != 0)
            if os.path.exists(os.path.join(installed, "longadd.exe")):
                problems.append("longadd.exe is still there")
            if shortcuts():
                problems.append("the shortcut is still there")
            if registered():
                problems.append("the uninstaller is still registered")
            results.append(outcome("a silent uninstall removes the program, the shortcut and the registration",
                                   problems))
        finally:
            # Whatever a failed case left behind must not meet the next run in this prefix.
            shutil.rmtree(installed, ignore_errors=True)
            for link in shortcuts():
                os.remove(link)
            if registered():
                run(wine, "reg", "delete", UNINSTALL_KEY, "/f")
    return results


if __name__ == "__main__":
    finish(main())
