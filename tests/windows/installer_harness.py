#!/usr/bin/env python3
"""What the installer test stands on under wine: the arguments it is given, the prefix it runs in, wine run
and waited for (every wait and read with a time limit), the registry and PATH read and set exactly, the two
scopes, and the checks that hold after every install."""
import collections
import glob
import ntpath
import os
import re
import select
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))  # report, polling

import dialogue_texts
import wine_start
from polling import wait_until
from report import finish, outcome


# The runner's command line, set by configure(): nothing of it is read when
# this file is imported.
ARGUMENT_NAMES = ("cpack", "build_dir", "wine", "pe_resources", "registry_value", "homepage_file", "version",
                  "hold_file", "planted", "planted_plain", "make_shortcut", "built_longadd")
ARGUMENTS = []
cpack = build_dir = wine = pe_resources = registry_value = homepage_file = version = hold_file = planted = None
planted_plain = make_shortcut = built_longadd = HOMEPAGE = SUM_SHOWN = None


def configure(arguments):
    """Takes the runner's first twelve arguments, ARGUMENT_NAMES in order: the
    tools, the build and the program the cases run."""
    global ARGUMENTS, cpack, build_dir, wine, pe_resources, registry_value, homepage_file, version, hold_file
    global planted, planted_plain, make_shortcut, built_longadd, HOMEPAGE, SUM_SHOWN
    ARGUMENTS = list(arguments[:len(ARGUMENT_NAMES)])
    if len(ARGUMENTS) != len(ARGUMENT_NAMES):
        sys.exit(f"installer_harness.py: the runner needs {len(ARGUMENT_NAMES)} arguments: {' '.join(ARGUMENT_NAMES)}")
    cpack, build_dir, wine, pe_resources, registry_value, homepage_file, version, hold_file, planted, planted_plain, \
        make_shortcut, built_longadd = ARGUMENTS
    HOMEPAGE = dialogue_texts.read_homepage(homepage_file)
    SUM_SHOWN = dialogue_texts.piped_run(HOMEPAGE, b"579")


TIMEOUT = 120
STARTED = time.monotonic()
PREFIX = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
UNINSTALL_SUBKEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\longadd"
# Where CPack's stock installer would have left a key of its own.
VENDOR_KEYS = [rf"{hive}\Software\{vendor}" for hive in ("HKLM", "HKCU")
               for vendor in ("the longadd developers", "The longadd developers")]
PUBLISHER = "The longadd developers"
INSTALLED_FILES = {"longadd.exe", "README.txt", "LICENSE.txt", "NOTICES.txt", "Uninstall.exe"}
# The packages whose parts an install holds, which its NOTICES.txt names:
# NSIS's stub is Uninstall.exe too.
INSTALLED_NOTICES = ("mingw-w64-x86-64-dev", "nsis-common")
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
ICON_SIZES = "16 32 48 256"
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "windows", "NSIS.template.in")) as file:
    UNINSTALLER_KIB = int(re.search(r"^!define UNINSTALLER_KIB (\d+)$", file.read(), re.MULTILINE).group(1))


def commit_seconds():
    """The time the build takes for its files: SOURCE_DATE_EPOCH, else the commit built, else now."""
    seconds = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not seconds.isdigit():
        done = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=os.path.dirname(os.path.abspath(__file__)),
                              capture_output=True, text=True)
        seconds = done.stdout.strip() if done.returncode == 0 else str(int(time.time()))
    return int(seconds)


def commit_year():
    """The year the copyright notices carry."""
    return time.gmtime(commit_seconds()).tm_year


# wine's own services, which run as long as the prefix's wineserver does.
WINE_SERVICES = {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe", "explorer.exe"}
KEPT_RUNNING = collections.Counter()  # the names of the programs a case keeps running on purpose


def prefix_command_lines():
    """The command lines of the processes running in this prefix, each as its list of words (bytes)."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/environ", "rb") as file:
                if b"WINEPREFIX=" + PREFIX.encode() + b"\0" not in file.read():
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as file:
                found.append(file.read().split(b"\0"))
        except OSError:
            continue  # not a process, or gone, or not ours to read
    return found


def prefix_programs():
    """The programs running in this prefix, but for wine's services and those kept running on purpose."""
    found = []
    for words in prefix_command_lines():
        program = words[0].decode(errors="replace")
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
    # A silent install or uninstall has no cancel: its status 1 is wine's, which could not start it or a copy it
    # starts (elevated, or the uninstaller's own in the temporary folder), whose words do not reach this output.
    silent = len(command) > 1 and "/S" in command
    if wine_start.not_started(done) or (silent and done.returncode == 1):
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


SCOPES = []  # filled by the worker, once wine runs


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


SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OTHER_RELEASES = {}  # "next tweak" and "next major": (version, installer), filled by the worker


def next_releases():
    """The versions after this one that the tests build: the next tweak (a fourth part, which Apps must show
    and compare too) and the next major one."""
    major, minor, patch = (int(part) for part in version.split("."))
    return {"next tweak": f"{major}.{minor}.{patch}.1", "next major": f"{major + 1}.0.0"}


def make_installer_at(release, work):
    """The installer of these sources as they would be at another version, only project()'s VERSION changed: a
    copy of the tree built for Windows, without its tests, in work. Its path, or None and why."""
    tree = os.path.join(work, f"source-{release}")
    shutil.copytree(SOURCE_DIR, tree, ignore=shutil.ignore_patterns("build", ".git", "__pycache__"))
    listing = os.path.join(tree, "CMakeLists.txt")
    with open(listing) as file:
        text = file.read()
    changed = re.sub(r"^project\(longadd VERSION \S+", f"project(longadd VERSION {release}", text, count=1,
                     flags=re.MULTILINE)
    assert changed != text, "no project(longadd VERSION ...) line to change"
    with open(listing, "w") as file:
        file.write(changed)
    # The commit's time for the packages, as the tree has no git checkout.
    environment = dict(os.environ, SOURCE_DATE_EPOCH=str(commit_seconds()))
    for command in (["cmake", "--preset", "windows", "-DLONGADD_TESTS=OFF"], ["cmake", "--build", "--preset", "windows"],
                    [cpack, "-G", "NSIS", "--config", os.path.join(tree, "build", "windows", "CPackConfig.cmake")]):
        done = subprocess.run(command, cwd=tree, env=environment, capture_output=True, timeout=600)
        if done.returncode != 0:
            return None, f"{' '.join(command[:3])}: {(done.stdout + done.stderr).decode(errors='replace')[-800:]}"
    found = glob.glob(os.path.join(tree, "build", "windows", "packages", f"longadd-{release}-*.exe"))
    return (found[0], "") if len(found) == 1 else (None, f"made {found}")


def resources(program):
    """The version fields and the manifest of a Windows program, read through Windows' own calls."""
    text = read_through_wine(wine, pe_resources, program).stdout.decode(errors="replace").replace("\r", "")
    fields_text, _, manifest = text.partition("Manifest:\n")
    return dict(line.split("=", 1) for line in fields_text.splitlines() if "=" in line), manifest


def icon_sizes(program):
    """The sizes of the program's icon that Windows loads as such, through its own calls."""
    fields, _ = resources(program)
    return fields.get("Icons", "none")


def installed_as_expected(scope, folder, what, release=None):
    """The checks that hold after every install into folder, in the scope, of this release or the one given."""
    problems = []
    missing = INSTALLED_FILES - files_in(unix_path(folder))
    if missing:
        problems.append(f"missing {', '.join(sorted(missing))}")
    notices = os.path.join(unix_path(folder), "NOTICES.txt")
    if release is None and os.path.exists(notices):
        with open(notices, "rb") as file:
            text = file.read()
        problems += [f"NOTICES.txt does not name {name}" for name in INSTALLED_NOTICES
                     if f": {name} ".encode() not in text]
    values = registry(scope.uninstall_key)
    if values is None:
        return outcome(what, problems + [f"no registration under {scope.uninstall_key}"])
    own = files_in(unix_path(folder)) & INSTALLED_FILES
    size_kib = (sum(os.path.getsize(os.path.join(unix_path(folder), name)) for name in own) + 1023) // 1024
    wanted = {
        "DisplayName": ("REG_SZ", "longadd"),
        "DisplayVersion": ("REG_SZ", release or version),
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
    # The day of the install, as YYYYMMDD in local time: within a day of now, whatever the time zone.
    days = {time.strftime("%Y%m%d", time.gmtime(time.time() + offset)) for offset in (-86400, 0, 86400)}
    if values.get("InstallDate", ("", ""))[0] != "REG_SZ" or values["InstallDate"][1] not in days:
        problems.append(f"InstallDate is {values.get('InstallDate')}, not a REG_SZ of today's date")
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
    said = ((done.stdout or b"") + (done.stderr or b"")).decode(errors="replace").strip()
    return [f"{what}: status {done.returncode}, not {wanted}" + (f"; it said {said[-600:]!r}" if said else "")]


def uninstall(folder):
    """The uninstaller run as the installer runs it, waiting (_?=), which leaves itself behind."""
    done = run(wine, folder + "\\Uninstall.exe", "/S", f"_?={folder}")
    if done.returncode == 0:
        shutil.rmtree(unix_path(folder), ignore_errors=True)
    return done


def quiet_uninstall(scope, gone):
    """The uninstall as Apps runs it, from the registration: the uninstaller copies itself away and returns at
    once, so this waits until the registration and the path gone (the folder, or a file in it) are gone."""
    quiet = registry(scope.uninstall_key).get("QuietUninstallString", ("", ""))[1]
    done = run(wine, *shlex.split(quiet.replace("\\", "\\\\")))
    wait_until(lambda: not os.path.exists(unix_path(gone)) and registry(scope.uninstall_key) is None,
               timeout=60.0, interval=0.2)
    return done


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


def snapshot(scope, folder):
    """What a user sees of an install: its files' bytes, its registration, its shortcut and PATH."""
    files = {name: read_file(folder + "\\" + name) for name in sorted(files_in(unix_path(folder)))}
    return files, registry(scope.uninstall_key), start_menu_entries([scope.start_menu]), path_value(scope)


def read_until(pipe, wanted, seconds, all_it_shows=False):
    """What a program's output pipe gives until it holds wanted, ends, or the seconds pass: never longer. Where
    wanted is all_it_shows before it waits, as many bytes as it has, differing, end the read at once."""
    deadline = time.monotonic() + seconds
    shown = b""
    while wanted not in shown and not (all_it_shows and len(shown) >= len(wanted)):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([pipe], [], [], left)[0]:
            break
        piece = os.read(pipe.fileno(), 4096)
        if not piece:
            break
        shown += piece
    return shown


class Held:
    """A file held open by another program, as an editor or a virus scanner holds it, while in the with block."""

    def __init__(self, windows_path):
        self.process = subprocess.Popen([wine, hold_file, windows_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, start_new_session=True)

    def __enter__(self):
        KEPT_RUNNING["hold_file.exe"] += 1
        said = read_until(self.process.stdout, b"\n", 60)
        assert said.strip() == b"held", f"hold_file said {said!r} in 60 s"
        return self

    def __exit__(self, *exception):
        self.process.stdin.close()
        self.process.wait(timeout=TIMEOUT)
        KEPT_RUNNING["hold_file.exe"] -= 1


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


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
