"""Waiting, in a test, for what another process does."""
import time


def wait_until(condition, timeout, interval=0.01):
    """Whether condition() came true within timeout seconds, tried every interval seconds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(interval)
    return True
