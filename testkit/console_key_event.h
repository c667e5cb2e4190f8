// A Windows console key event as the console hands it over, for the tests
// that feed the key wait: the unit tests of which events end it, and the
// program that writes events into a console under wine.
#pragma once

#include <windows.h>

inline INPUT_RECORD console_key_event(WORD virtual_key, wchar_t character, bool down, DWORD control_keys = 0)
{
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = control_keys;
    return record;
}
