// Which Windows console input events end the key wait.
#pragma once

#include <windows.h>

// Whether a console input event, as ReadConsoleInputW gives it, ends the
// wait: a key press that is not a modifier or lock key alone, nor a keypad
// digit typed with Alt held; or the release of Alt that carries the
// character such digits typed.
bool ends_key_wait(const INPUT_RECORD &record);
