"""What wine says when it never started a program: status 1 and this line, as when another
process still holds the program's file open for writing. Nothing ran, so the program may be
started once more; any other status is the program's own."""

NOT_STARTED = "Application could not be started"


def not_started(done):
    """Whether a subprocess.run of wine that captured its output, as text or as bytes, is one
    whose program wine could not start."""
    said = done.stdout + done.stderr
    return done.returncode == 1 and (NOT_STARTED if isinstance(said, str) else NOT_STARTED.encode()) in said
