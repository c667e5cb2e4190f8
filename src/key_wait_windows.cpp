// The key wait on the Windows console: key events read from CONIN$ with the
// console mode at 0 (no line input, no echo, Ctrl+C an ordinary key).

#include "key_wait.h"

#include <windows.h>

namespace {

bool is_modifier_or_lock(WORD key)
{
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

void wait_for_key()
{
    const HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD saved_mode = 0;
    if (GetConsoleMode(console, &saved_mode) && SetConsoleMode(console, 0)) {
        INPUT_RECORD record;
        DWORD count = 0;
        while (ReadConsoleInputA(console, &record, 1, &count) && count == 1) {
            if (ends_key_wait(record)) {
                break;
            }
        }
        SetConsoleMode(console, saved_mode);
    }
    CloseHandle(console);
}
