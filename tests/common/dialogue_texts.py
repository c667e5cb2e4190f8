"""The texts of longadd's dialogue as the test scripts expect to see them, spelt out once here and
kept apart from src/, as testkit/dialogue_literals.h is for the C++ tests and the instruction
floor: a test that took them from the program itself could not see them change."""
import subprocess
import tempfile

FIRST_PROMPT = b"enter Long number 1 : "
SECOND_PROMPT = b" enter Long number 2 : "
RESULT_LEAD = b"\n     "  # a newline, then five spaces, before the sum's digits
RESULT_END = b"\n\n"
# Every place the texts are written, each apart from the others on purpose.
WRITTEN_IN = ("src/dialogue.cpp, testkit/dialogue_literals.h, tests/common/dialogue_texts.py, README.md and "
              "packaging/windows/README.txt")


def read_homepage(path):
    """The banner's address, from the file the build wrote it to."""
    with open(path, "rb") as file:
        return file.read().rstrip(b"\n")


def banner(homepage):
    """A newline, four tabs and a space; the address; a space, four newlines and a space."""
    return b"\n\t\t\t\t " + homepage + b" \n\n\n\n "


def prompts(homepage):
    """All that comes before the sum when both numbers are there at once: the banner and both prompts."""
    return banner(homepage) + FIRST_PROMPT + SECOND_PROMPT


def result_line(digits):
    """The sum's line, the empty line after it included."""
    return RESULT_LEAD + digits + RESULT_END


def piped_run(homepage, digits):
    """All that a run with both numbers piped in writes: no echo of what was typed."""
    return prompts(homepage) + result_line(digits)


def on_a_terminal(text):
    """The text as a terminal shows it: each newline as CR LF."""
    return text.replace(b"\n", b"\r\n")


def difference(expected, found):
    """None when found is expected; otherwise one line that shows where they part."""
    if found == expected:
        return None
    at = next((i for i, (a, b) in enumerate(zip(expected, found)) if a != b), min(len(expected), len(found)))
    start = max(0, at - 20)
    return (f"the dialogue differs from the one expected at byte {at}: expected "
            f"{expected[start:at + 20]!r}, found {found[start:at + 20]!r} (its texts are written in {WRITTEN_IN}: "
            "change them together)")


def piped_run_differs(command, homepage):
    """None when the program, run by command with 123 and 456 piped in and no terminal (so that
    its key wait ends at once), writes the dialogue expected and ends with 0; otherwise one line
    that says how it differs. The suites that wait on a terminal or a console ask this first, so
    that a changed dialogue fails in seconds rather than after every case's time limit."""
    # Files, not pipes: a service that wine starts with the program would hold a pipe open.
    with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as errors:
        try:
            done = subprocess.run(command, input=b"123 456\n", stdout=output, stderr=errors, timeout=60,
                                  start_new_session=True)
        except subprocess.TimeoutExpired:
            return "with its numbers piped in and no terminal, it did not end within 60 s"
        output.seek(0)
        errors.seek(0)
        shown = output.read().replace(b"\r\n", b"\n")  # a Windows program's text mode
        said = errors.read()
    return difference(piped_run(homepage, b"579"), shown) or (
        f"it ended with status {done.returncode}: {said!r}" if done.returncode else None)
