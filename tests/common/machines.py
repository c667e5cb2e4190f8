"""The machines longadd is packaged for, read from packaging/machines.txt, by
the name uname -m gives them: Debian's name for each (the .deb's
Architecture and file name), rpm's for those with an .rpm, and the ELF
header's number for its programs. MACHINES has each row whole."""
import os

LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "machines.txt")
FIELDS = ("uname", "debian", "static", "deb", "rpm", "elf", "triplet", "qemu", "cpu")


def read_machines(path=LIST):
    with open(path) as file:
        rows = [line.split() for line in file if line.strip() and not line.startswith("#")]
    for row in rows:
        if len(row) != len(FIELDS):
            raise ValueError(f"{path}: not {len(FIELDS)} fields: {' '.join(row)}")
    return [dict(zip(FIELDS, row)) for row in rows]


MACHINES = read_machines()
DEBIAN_NAMES = {row["uname"]: row["debian"] for row in MACHINES}
RPM_NAMES = {row["uname"]: row["uname"] for row in MACHINES if row["rpm"] == "yes"}
ELF_MACHINES = {row["uname"]: int(row["elf"]) for row in MACHINES}
