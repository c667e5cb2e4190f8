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

}  // namespace

// A key press ends the wait whether or not it yields a character, so that
// arrow keys, function keys, Home and Insert end it too.
bool ends_key_wait(const INPUT_RECORD &record)
{
    if (record.EventType != KEY_EVENT) {
        return false;
    }
    const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
    return key.bKeyDown && !is_modifier_or_lock(key.wVirtualKeyCode);
}
