#!/usr/bin/env python3
"""Gives the installer's manifest longadd's own identity in place of NSIS's.

makensis writes its stub's manifest with the identity Nullsoft.NSIS.exehead and has no
attribute to change it; !packhdr hands this script the stub before the installer's data and
checksum are added to it. The new name has the same length, so nothing in the stub moves.

    manifest_identity.py STUB
"""
import sys

NSIS_NAME = b'name="Nullsoft.NSIS.exehead"'
LONGADD_NAME = b'name="longadd.longadd.setup"'
assert len(NSIS_NAME) == len(LONGADD_NAME)

path = sys.argv[1]
with open(path, "rb") as file:
    stub = file.read()
if stub.count(NSIS_NAME) != 1:
    sys.exit(f"manifest_identity.py: {path} holds {stub.count(NSIS_NAME)} manifest identities of NSIS's, not one")
with open(path, "wb") as file:
    file.write(stub.replace(NSIS_NAME, LONGADD_NAME))
