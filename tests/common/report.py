"""How the test scripts of this folder report: one line a case, then the closing tally."""
import os
import sys


def outcome(name, problems):
    """Prints one case's outcome, with each problem found; returns whether it passed."""
    print(("ok: " if not problems else "FAILED: ") + name + "".join("\n  " + problem for problem in problems))
    return not problems


def skip(name, why):
    """Prints that a case was not run, and why; and adds it to the record that LONGADD_SKIPPED_LOG names, if
    any, from which ./check's closing line counts every case skipped in a run."""
    print(f"skipped: {name} ({why})")
    record = os.environ.get("LONGADD_SKIPPED_LOG")
    if record:
        with open(record, "a", encoding="utf-8") as file:
            file.write(f"{name}\t{why}\n")


def finish(results, skipped=0):
    """Prints 'N passed, N failed' (and ', N skipped') for the cases' results and ends with the matching status."""
    passed = sum(1 for result in results if result)
    failed = len(results) - passed
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    sys.exit(1 if failed else 0)
