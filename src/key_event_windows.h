// Which Windows console input events end the key wait.
#pragma once

#include <windows.h>

// Whether a console input event ends the wait: a key press that is not a
// modifier or lock key alone.
bool ends_key_wait(const INPUT_RECORD &record);
