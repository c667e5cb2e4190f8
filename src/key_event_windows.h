// Which Windows console input events end the key wait.
#pragma once

#include <windows.h>

// Whether a console input event, as ReadConsoleInputW gives it, ends the
// wait: the press of a key that types a character, of Enter, Esc, an arrow,
// a navigation or a function key, or of a chord with Ctrl or Alt, but not a
// modifier or lock key alone, a key that types nothing (a dead key, a media
// key) nor a keypad digit typed with Alt held; or the release of Alt that
// carries the character such digits typed.
bool ends_key_wait(const INPUT_RECORD &record);
