#!/usr/bin/env python3
"""Checks what a Windows program needs to start: the DLLs it imports and its subsystem.

longadd.exe runs on a bare Windows machine, so it imports only DLLs that
every Windows has, no libstdc++, libgcc or winpthread DLL, and it is a
console program. The installer's helper runs with the installer's rights
from a folder the user can write to, so it imports only DLLs on Windows'
KnownDLLs list, which Windows never looks for beside the program, and it is
a Windows program, which shows no console window.

    static_imports.py OBJDUMP PROGRAM console|known-dlls-gui
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

from report import finish, outcome

SYSTEM_DLLS = re.compile(r"(kernel32|msvcrt|ucrtbase|user32|advapi32|ntdll|api-ms-win-[a-z0-9-]+)\.dll",
                         re.IGNORECASE)
# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs on Windows 10 and 11.
KNOWN_DLLS = {name + ".dll" for name in (
    "advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 msctf msvcrt normaliz "
    "nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32 wldap32 ws2_32").split()}

objdump, program, kind = sys.argv[1:4]
dump = subprocess.run([objdump, "-p", program], capture_output=True, text=True, check=True).stdout
dlls = re.findall(r"DLL Name: (\S+)", dump)
subsystem = re.search(r"^Subsystem\s+\S+\s+\((.*)\)", dump, re.MULTILINE)
subsystem = subsystem.group(1) if subsystem else "none found"
if kind == "console":
    foreign = [dll for dll in dlls if not SYSTEM_DLLS.fullmatch(dll)]
    problems = [f"not a system DLL: {dll}" for dll in foreign]
    wanted_subsystem = "Windows CUI"
else:
    problems = [f"not on the KnownDLLs list: {dll}" for dll in dlls if dll.lower() not in KNOWN_DLLS]
    wanted_subsystem = "Windows GUI"
problems += [] if dlls else ["no imports found"]
problems += [] if subsystem == wanted_subsystem else [f"subsystem {subsystem}, not {wanted_subsystem}"]
finish([outcome(f"{os.path.basename(program)} imports {', '.join(dlls)}; subsystem {subsystem}", problems)])
