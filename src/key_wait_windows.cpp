// The key wait on the Windows console: key events read from CONIN$ with the
// console mode at 0 (no line input, no echo, Ctrl+C an ordinary key).

#include "key_wait.h"

#include <windows.h>

#include "key_event_windows.h"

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
        // The rest of a paste, or keys pressed with this one, must not reach
        // the next program on this console.
        FlushConsoleInputBuffer(console);
        SetConsoleMode(console, saved_mode);
    }
    CloseHandle(console);
}
