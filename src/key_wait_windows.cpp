// The key wait on the Windows console: key events read from CONIN$ with the
// console mode at 0 (no line input, no echo, Ctrl+C an ordinary key). After
// the key, what follows without a pause is dropped, as on a POSIX terminal:
// until the input pauses for 30 ms, or for at most a second.

#include "key_wait.h"

#include <windows.h>

#include "key_event_windows.h"

namespace {

// The console's input mode belongs to the console, not to this process: a
// program ended by Ctrl+Break or by closing the window would leave it at 0
// for every program that shares the console.
HANDLE console = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;

// How long a pause ends what is dropped after the key, and the longest it is
// dropped when the input never pauses.
constexpr DWORD quiet_ms = 30;
constexpr ULONGLONG drop_limit_ms = 1000;

BOOL WINAPI give_back_mode(DWORD)
{
    SetConsoleMode(console, saved_mode);
    return FALSE;  // the default handling still ends the program
}

// The rest of a paste, keys pressed with the key: a pseudo console (Windows
// Terminal, ssh) hands a paste over in pieces, so one flush would drop only
// the first of them. The console's handle is signalled while events wait;
// what is left when it stops is flushed after.
void drop_what_follows()
{
    const ULONGLONG deadline = GetTickCount64() + drop_limit_ms;
    INPUT_RECORD records[128];
    while (GetTickCount64() < deadline && WaitForSingleObject(console, quiet_ms) == WAIT_OBJECT_0) {
        DWORD waiting = 0;
        DWORD count = 0;
        if (!GetNumberOfConsoleInputEvents(console, &waiting) || waiting == 0 ||
            !ReadConsoleInputW(console, records, waiting < 128 ? waiting : 128, &count)) {
            break;
        }
    }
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
            bool key = false;
            while (ReadConsoleInputW(console, &record, 1, &count) && count == 1) {
                if (ends_key_wait(record)) {
                    key = true;
                    break;
                }
            }
            // Nothing of it must reach the next program on this console.
            if (key) {
                drop_what_follows();
            }
            FlushConsoleInputBuffer(console);
            SetConsoleMode(console, saved_mode);
        }
        SetConsoleCtrlHandler(give_back_mode, FALSE);
    }
    CloseHandle(console);
    console = INVALID_HANDLE_VALUE;
}
