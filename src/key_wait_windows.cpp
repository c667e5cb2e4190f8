// The key wait on the Windows console: key events read from CONIN$ with the
// console mode at 0 (no line input, no echo, Ctrl+C an ordinary key).

#include "key_wait.h"

#include <windows.h>

#include "key_event_windows.h"

namespace {

// The console's input mode belongs to the console, not to this process: a
// program ended by Ctrl+Break or by closing the window would leave it at 0
// for every program that shares the console.
HANDLE console = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;

BOOL WINAPI give_back_mode(DWORD)
{
    SetConsoleMode(console, saved_mode);
    return FALSE;  // the default handling still ends the program
}

}  // namespace

void wait_for_key()
{
    console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return;
    }
    if (GetConsoleMode(console, &saved_mode)) {
        SetConsoleCtrlHandler(give_back_mode, TRUE);
        if (SetConsoleMode(console, 0)) {
            INPUT_RECORD record;
            DWORD count = 0;
            while (ReadConsoleInputA(console, &record, 1, &count) && count == 1) {
                if (ends_key_wait(record)) {
                    break;
                }
            }
            // The rest of a paste, or keys pressed with this one, must not
            // reach the next program on this console.
            FlushConsoleInputBuffer(console);
            SetConsoleMode(console, saved_mode);
        }
        SetConsoleCtrlHandler(give_back_mode, FALSE);
    }
    CloseHandle(console);
    console = INVALID_HANDLE_VALUE;
}
