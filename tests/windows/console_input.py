#!/usr/bin/env python3
"""What the key wait leaves in the Windows console's input for the next program, under wine in tmux.

feed_console.exe starts longadd.exe on its console, writes input events into it as a pseudo console
(Windows Terminal, ssh) hands over a paste, in pieces, or as a character typed by its code with Alt held
comes, and says what is left afterwards, as cmd would get it:

- a key, then a paste of 5,000 characters in pieces 10 ms apart: nothing left;
- a key, then a word typed 100 ms later, after a pause: the word left, for the next program;
- Alt held, keypad 0 2 3 3, Alt released with é: the wait ends at the release, nothing left;
- a dead key, then the é it makes with E: the wait ends on the é, nothing left;
- Volume Up, then a: the wait ends on the a, nothing left;
- a key, then input that never pauses for 2.5 s: the dropping ends a second after the key, and longadd with
  it, and what comes later is left.

    console_input.py WINE FEED_CONSOLE_EXE LONGADD_EXE
"""
import os
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))

from report import finish, outcome

WINE, FEEDER, PROGRAM = sys.argv[1:4]
TIMEOUT = 60.0
# Scenario, what it shows, and the events it must leave (None: some): a word of five characters is ten events.
SCENARIOS = [
    ("pieces", "a paste arriving in pieces after the key is dropped whole", 0),
    ("after-a-pause", "a word typed after a pause longer than 30 ms is left for the next program", 10),
    ("alt-code", "a character typed by its code with Alt held is one key, ending the wait at Alt's release", 0),
    ("dead-key", "a dead key types nothing: the wait ends on the character it makes with the next key", 0),
    ("media-key", "Volume Up types nothing: the wait ends on the next key that does", 0),
    ("never-pauses", "input that never pauses is dropped for a second after the key, then longadd ends", None),
]
# The dropping's limit after the key, with room for a busy machine.
NEVER_PAUSES_END_MS = 1800


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(scenario, work):
    """The feeder's lines, run at a console of its own: wine inside a tmux of its own."""
    socket = f"longadd-input-{os.getpid()}-{scenario}"
    result = os.path.join(work, f"{scenario}.txt")
    command = (f"{shlex.quote(WINE)} {shlex.quote(FEEDER)} {scenario} {shlex.quote(windows_path(PROGRAM))} "
               f"> {shlex.quote(result + '.part')} 2>&1; mv {shlex.quote(result + '.part')} {shlex.quote(result)}")
    subprocess.run(["tmux", "-L", socket, "new-session", "-d", "-x", "100", "-y", "30", "sh", "-c", command],
                   check=True, timeout=TIMEOUT)
    try:
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(result) and time.monotonic() < deadline:
            time.sleep(0.1)
        if not os.path.exists(result):
            return None
        with open(result, errors="replace") as file:
            return dict(line.strip().split(" ", 1) for line in file if " " in line.strip())
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)


def main():
    results = []
    with tempfile.TemporaryDirectory() as work:
        for scenario, what, left in SCENARIOS:
            said = run(scenario, work)
            if said is None:
                results.append(outcome(what, [f"feed_console.exe said nothing within {TIMEOUT:.0f} s"]))
                continue
            problems = []
            if said.get("status") != "0":
                problems.append(f"longadd.exe ended with {said.get('status')}: {said}")
            if said.get("ended-early") != "no":
                problems.append(f"the wait ended before the key that ends it: {said}")
            if left is None:
                ended_after = int(said.get("ended-after-ms", "0"))
                if not 0 < ended_after < NEVER_PAUSES_END_MS or said.get("left") == "0":
                    problems.append(f"longadd ended {ended_after} ms after the key (0: not while typed), not within "
                                    f"{NEVER_PAUSES_END_MS} ms, with {said.get('left')} events left: {said}")
            elif said.get("left") != str(left):
                problems.append(f"{said.get('left')} events left for the next program, not {left}: {said}")
            results.append(outcome(what, problems))
    return results


if __name__ == "__main__":
    finish(main())
