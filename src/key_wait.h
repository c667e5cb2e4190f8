// The closing key wait, read straight from the console, never from standard
// input. One source file per platform implements it.
#pragma once

// Waits for one key press with the console in raw mode, then gives the
// console back its mode and drops whatever else was typed during the wait.
// Ends at once when there is no console to read. Standard output must be
// flushed before the call.
void wait_for_key();
