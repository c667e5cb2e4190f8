// The closing key wait, read straight from the console, never from standard
// input. One source file per platform implements it.
#pragma once

// Waits for one key press with the console in raw mode, then restores the
// console's mode. Ends at once when there is no console to read. Standard
// output must be flushed before the call.
void wait_for_key();

#ifdef _WIN32
struct _INPUT_RECORD;

// Whether a console input event ends the wait: a key press that is not a
// modifier or lock key alone.
bool ends_key_wait(const _INPUT_RECORD &record);
#endif
