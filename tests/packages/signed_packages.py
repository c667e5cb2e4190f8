#!/usr/bin/env python3
"""Signs the Windows packages with a throwaway self-signed code-signing
certificate, as a release signs them with its own, and checks each signature
with osslsigncode: longadd.exe in the .zip, the installer, and the
uninstaller that the installer puts down (installed under wine to get it).
The packages of a build given no certificate must carry no signature, and
the signed longadd.exe must be the unsigned one once its signature is removed.
A certificate not made for code signing must stop the packaging, naming the
file, with no package written.

    signed_packages.py SOURCE_DIR SIGNED_BUILD_DIR UNSIGNED_PACKAGE_DIR WINE
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

import wine_start
from report import finish, outcome

source_dir, build_dir, unsigned_dir, wine = sys.argv[1:5]
TIMEOUT = 300
PREFIX = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))


def run(*command, check=False, **options):
    def start():
        return subprocess.run(list(command), capture_output=True, text=True, timeout=TIMEOUT,
                              stdin=subprocess.DEVNULL, start_new_session=True, **options)
    done = start()
    if command[0] == wine and wine_start.not_started(done):
        print(f"{os.path.basename(command[1])}: wine could not start it, so nothing ran; starting it once more",
              file=sys.stderr, flush=True)
        done = start()
    if check and done.returncode != 0:
        sys.exit(f"signed_packages.py: {' '.join(command)} failed:\n{done.stdout}{done.stderr}")
    return done


def verified(path, certificate):
    """osslsigncode's complaints about the file's signature; none when it checks out."""
    done = run("osslsigncode", "verify", "-CAfile", certificate, "-in", path)
    return [] if done.returncode == 0 else [line for line in (done.stdout + done.stderr).splitlines()
                                            if "fail" in line.lower() or "error" in line.lower()][:3] or ["not signed"]


def make_certificate(folder, usage="codeSigning"):
    os.makedirs(folder, exist_ok=True)
    certificate, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=longadd test signer",
        "-addext", f"extendedKeyUsage={usage}", "-addext", "keyUsage=digitalSignature",
        "-keyout", key, "-out", certificate, check=True)
    return certificate, key


def build_signed(certificate, key, folder, check=True):
    """Builds longadd and packages it as the README says; the last step's result."""
    run("cmake", "--preset", "windows", "-S", source_dir, "-B", folder, "-DLONGADD_TESTS=OFF",
        f"-DLONGADD_SIGNING_CERT={certificate}", f"-DLONGADD_SIGNING_KEY={key}", check=True)
    built = run("cmake", "--build", folder, check=check)
    return run("cpack", cwd=folder, check=check) if built.returncode == 0 else built


def refused_certificate(folder):
    certificate, key = make_certificate(os.path.join(folder, "server-signer"), usage="serverAuth")
    done = build_signed(certificate, key, folder, check=False)
    said = done.stdout + done.stderr
    problems = [] if done.returncode != 0 else ["the build and cpack ended with status 0"]
    # CMake folds the message to its width, wherever the path puts the breaks.
    if not re.search(r"\.exe:\s+its\s+signature\s+does\s+not\s+verify", said):
        problems.append(f"no message naming the file: {said[-400:]!r}")
    written = glob.glob(os.path.join(folder, "packages", "*"))
    if written:
        problems.append(f"packages written: {written}")
    return outcome("a certificate not made for code signing stops the build and the packaging, naming the file",
                   problems)


def only(pattern):
    found = glob.glob(pattern)
    assert len(found) == 1, f"{pattern}: {found}"
    return found[0]


def zipped_exe(zip_path, folder):
    with zipfile.ZipFile(zip_path) as archive:
        name = next(name for name in archive.namelist() if name.endswith("/longadd.exe"))
        return archive.extract(name, folder)


def installed_uninstaller(installer, folder):
    """Installs silently into a folder of its own, returns the Uninstall.exe it put there and a way to remove it."""
    target = "C:\\longadd-signing-test"
    run(wine, installer, "/S", f"/D={target}", check=True)
    uninstaller = os.path.join(PREFIX, "drive_c", "longadd-signing-test", "Uninstall.exe")
    copy = os.path.join(folder, "Uninstall.exe")
    if os.path.exists(uninstaller):
        with open(uninstaller, "rb") as source, open(copy, "wb") as destination:
            destination.write(source.read())
        run(wine, uninstaller, "/S", f"_?={target}")
        run(wine, "cmd", "/c", "rmdir", "/s", "/q", target)
    return copy


with tempfile.TemporaryDirectory() as work:
    # Beside the build that uses it, so that the build can be run again by hand.
    certificate, key = make_certificate(os.path.join(build_dir, "throwaway-signer"))
    build_signed(certificate, key, build_dir)
    packages = os.path.join(build_dir, "packages")
    installer = only(os.path.join(packages, "*.exe"))
    signed = {
        "longadd.exe in the .zip": zipped_exe(only(os.path.join(packages, "*.zip")), work),
        "the installer": installer,
        "the installed Uninstall.exe": installed_uninstaller(installer, work),
    }
    unsigned = {
        "longadd.exe in the unsigned .zip": zipped_exe(only(os.path.join(unsigned_dir, "*.zip")),
                                                       os.path.join(work, "unsigned")),
        "the unsigned installer": only(os.path.join(unsigned_dir, "*.exe")),
    }
    results = [outcome(f"{name} carries a valid signature", verified(path, certificate)
                       if os.path.exists(path) else ["not found"]) for name, path in signed.items()]
    # What a user does to check a signed download against a build of their own.
    removed = os.path.join(work, "signature-removed.exe")
    run("osslsigncode", "remove-signature", "-in", signed["longadd.exe in the .zip"], "-out", removed)
    with open(removed, "rb") as file, open(unsigned["longadd.exe in the unsigned .zip"], "rb") as other:
        same = file.read() == other.read()
    results.append(outcome("the signed longadd.exe, its signature removed, is the unsigned one byte for byte",
                           [] if same else ["they differ"]))
    results += [outcome(f"{name} carries no signature",
                        [] if run("osslsigncode", "extract-signature", "-in", path, "-out",
                                  os.path.join(work, "signature")).returncode != 0 else ["it is signed"])
                for name, path in unsigned.items()]
    results.append(refused_certificate(build_dir + "-refused"))
    finish(results)
