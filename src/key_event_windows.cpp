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

// The keys without a character that end the wait all the same: Enter and
// Esc, the arrows, the navigation keys and the function keys.
bool is_named_key(WORD key)
{
    if (key >= VK_F1 && key <= VK_F24) {
        return true;
    }
    // clang-format off
    switch (key) {
    case VK_RETURN: case VK_ESCAPE:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
    case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE:
        return true;
    default:
        return false;
    }
    // clang-format on
}

// A key of the typing block: a letter, a digit of the top row, or one of
// the punctuation keys, whose codes depend on the layout.
bool is_typing_key(WORD key)
{
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || (key >= VK_OEM_1 && key <= VK_OEM_3) ||
           (key >= VK_OEM_4 && key <= VK_OEM_8) || key == VK_OEM_102;
}

// Such a key with Ctrl or with Alt held, not both (AltGr): a chord that
// types nothing, Ctrl+2 or Alt+X, and still a key pressed. Alone, such a key
// without a character is a dead key, which types nothing until the next.
bool is_chord(const KEY_EVENT_RECORD &key)
{
    const DWORD state = key.dwControlKeyState;
    const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    return is_typing_key(key.wVirtualKeyCode) && ctrl != alt;
}

}  // namespace

// The wait ends on a key that types a character, or one of those named
// above; a key that types nothing (a dead key, an input method's
// VK_PROCESSKEY, the volume, media, browser and launch keys) is no key. A
// character typed by its code on the keypad with Alt held is one key: it
// ends the wait when Alt is released and the console hands over the
// character.
bool ends_key_wait(const INPUT_RECORD &record)
{
    if (record.EventType != KEY_EVENT) {
        return false;
    }
    const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
    if (!key.bKeyDown) {
        return key.wVirtualKeyCode == VK_MENU && key.uChar.UnicodeChar != 0;
    }
    if (is_modifier_or_lock(key.wVirtualKeyCode) || is_alt_code_digit(key)) {
        return false;
    }
    return key.uChar.UnicodeChar != 0 || is_named_key(key.wVirtualKeyCode) || is_chord(key);
}
