#!/usr/bin/env python3
"""Checks that a Windows program imports only DLLs that every Windows has,
so that it runs with nothing beside it: no libstdc++, libgcc or winpthread DLL."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

from report import finish, outcome

SYSTEM_DLLS = re.compile(r"(kernel32|msvcrt|ucrtbase|user32|advapi32|ntdll|api-ms-win-[a-z0-9-]+)\.dll",
                         re.IGNORECASE)

objdump, program = sys.argv[1], sys.argv[2]
dump = subprocess.run([objdump, "-p", program], capture_output=True, text=True, check=True).stdout
dlls = re.findall(r"DLL Name: (\S+)", dump)
foreign = [dll for dll in dlls if not SYSTEM_DLLS.fullmatch(dll)]
problems = [f"not a system DLL: {dll}" for dll in foreign] + ([] if dlls else ["no imports found"])
finish([outcome("imports only system DLLs: " + ", ".join(dlls), problems)])
