#include "key_event_windows.h"

namespace {

bool is_modifier_or_lock(WORD key)
{
    // One line for each kind of key.
    // clang-format off
    switch (key) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
    case VK_MENU: case VK_LMENU: case VK_RMENU:
    case VK_LWIN: case VK_RWIN:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
        return true;
    default:
        return false;
    }
    // clang-format on
}

// A digit of the numeric keypad, with Num Lock on or off: off, its keys come
// as the navigation keys that share them, without ENHANCED_KEY.
bool is_keypad_digit(const KEY_EVENT_RECORD &key)
{
    if (key.wVirtualKeyCode >= VK_NUMPAD0 && key.wVirtualKeyCode <= VK_NUMPAD9) {
        return true;
    }
    // clang-format off
    switch (key.wVirtualKeyCode) {
    case VK_INSERT: case VK_END: case VK_DOWN: case VK_NEXT: case VK_LEFT:
    case VK_CLEAR: case VK_RIGHT: case VK_HOME: case VK_UP: case VK_PRIOR:
        return (key.dwControlKeyState & ENHANCED_KEY) == 0;
    default:
        return false;
    }
    // clang-format on
}

// Alt held (not as AltGr, which comes with Ctrl) and a keypad digit pressed:
// one digit of a character typed by its code, which comes with Alt's release.
bool is_alt_code_digit(const KEY_EVENT_RECORD &key)
{
    const DWORD state = key.dwControlKeyState;
    return (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
           (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0 && is_keypad_digit(key);
}

}  // namespace

// A key press ends the wait whether or not it yields a character, so that
// arrow keys, function keys, Home and Insert end it too. A character typed
// by its code on the keypad with Alt held is one key: it ends the wait when
// Alt is released and the console hands over the character.
bool ends_key_wait(const INPUT_RECORD &record)
{
    if (record.EventType != KEY_EVENT) {
        return false;
    }
    const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
    if (!key.bKeyDown) {
        return key.wVirtualKeyCode == VK_MENU && key.uChar.UnicodeChar != 0;
    }
    return !is_modifier_or_lock(key.wVirtualKeyCode) && !is_alt_code_digit(key);
}
