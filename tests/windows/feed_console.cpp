// Starts longadd.exe on this console with "1 2" piped in, waits until its key
// wait has set the console's mode to 0, then writes input events into the
// console as a paste or a typist would (WriteConsoleInputW), and once it has
// ended says what is left in the console's input for the next program:
//
//   feed_console.exe SCENARIO LONGADD_EXE
//
// SCENARIO: pieces (a key, then 5,000 characters 256 at a time, 10 ms
// apart), after-a-pause (a key, then 100 ms later a word), alt-code (Alt
// held, keypad 0 2 3 3 50 ms apart, Alt released with the character é),
// dead-key (a dead key, then 100 ms later the é it makes with E),
// media-key (Volume Up, then 100 ms later the letter a), never-pauses (a key, then a character every 5 ms for 2.5 s).
// It prints "ended-early yes|no" (ended before the last key: Alt's
// release, the é, the a), "ended-after-ms N" (never-pauses: from the key to
// longadd's end),
// "status N" and "left N", the events left; exit status 0, or 2 when it
// could not run the scenario.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <initializer_list>

#include "console_key_event.h"

namespace {

HANDLE input = INVALID_HANDLE_VALUE;

bool write_events(const INPUT_RECORD *records, DWORD count)
{
    DWORD written = 0;
    return WriteConsoleInputW(input, records, count, &written) && written == count;
}

// A character typed: its key's press and release.
bool type_character(wchar_t character)
{
    const WORD key = static_cast<WORD>(character >= L'a' && character <= L'z' ? character - L'a' + 'A' : character);
    const INPUT_RECORD both[2] = {console_key_event(key, character, true), console_key_event(key, character, false)};
    return write_events(both, 2);
}

bool pieces()
{
    if (!type_character(L'x')) {
        return false;
    }
    static INPUT_RECORD piece[512];
    int left = 5000;
    while (left > 0) {
        const int characters = left < 256 ? left : 256;
        for (int at = 0; at < characters; ++at) {
            const wchar_t character = at % 64 == 63 ? L'\r' : static_cast<wchar_t>(L'a' + at % 26);
            const WORD key = character == L'\r' ? VK_RETURN : static_cast<WORD>('A' + at % 26);
            piece[2 * at] = console_key_event(key, character, true);
            piece[2 * at + 1] = console_key_event(key, character, false);
        }
        if (!write_events(piece, static_cast<DWORD>(2 * characters))) {
            return false;
        }
        left -= characters;
        Sleep(10);
    }
    return true;
}

bool after_a_pause()
{
    if (!type_character(L'x')) {
        return false;
    }
    Sleep(100);
    for (const wchar_t character : {L'a', L'f', L't', L'e', L'r'}) {
        if (!type_character(character)) {
            return false;
        }
    }
    return true;
}

bool alt_code(HANDLE program, bool *ended_early)
{
    const DWORD alt = LEFT_ALT_PRESSED | NUMLOCK_ON;
    INPUT_RECORD event = console_key_event(VK_MENU, 0, true, alt);
    if (!write_events(&event, 1)) {
        return false;
    }
    for (const WORD digit : {0, 2, 3, 3}) {
        Sleep(50);
        const INPUT_RECORD both[2] = {console_key_event(static_cast<WORD>(VK_NUMPAD0 + digit), 0, true, alt),
                                      console_key_event(static_cast<WORD>(VK_NUMPAD0 + digit), 0, false, alt)};
        if (!write_events(both, 2)) {
            return false;
        }
    }
    Sleep(100);
    *ended_early = WaitForSingleObject(program, 0) == WAIT_OBJECT_0;
    event = console_key_event(VK_MENU, L'\u00e9', false, NUMLOCK_ON);
    return write_events(&event, 1);
}

// A key, then input that never pauses, for longer than the wait drops
// what follows: how long after the key longadd ended, into *ended_after_ms.
bool never_pauses(HANDLE program, ULONGLONG *ended_after_ms)
{
    const ULONGLONG start = GetTickCount64();
    if (!type_character(L'x')) {
        return false;
    }
    *ended_after_ms = 0;
    while (GetTickCount64() - start < 2500) {
        Sleep(5);
        if (!type_character(L'a')) {
            return false;
        }
        if (*ended_after_ms == 0 && WaitForSingleObject(program, 0) == WAIT_OBJECT_0) {
            *ended_after_ms = GetTickCount64() - start;
        }
    }
    return true;
}

// A key that types nothing, pressed and released, then after 100 ms (the
// wait must still be on) the key that types character.
bool no_key_then(WORD no_key, DWORD control_keys, WORD key, wchar_t character, HANDLE program, bool *ended_early)
{
    const INPUT_RECORD both[2] = {console_key_event(no_key, 0, true, control_keys),
                                  console_key_event(no_key, 0, false, control_keys)};
    if (!write_events(both, 2)) {
        return false;
    }
    Sleep(100);
    *ended_early = WaitForSingleObject(program, 0) == WAIT_OBJECT_0;
    const INPUT_RECORD typed[2] = {console_key_event(key, character, true), console_key_event(key, character, false)};
    return write_events(typed, 2);
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3) {
        std::fputs("usage: feed_console.exe SCENARIO LONGADD_EXE\n", stderr);
        return 2;
    }
    input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        std::fputs("no console input\n", stderr);
        return 2;
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE numbers_read = nullptr;
    HANDLE numbers_write = nullptr;
    HANDLE nowhere =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    if (!CreatePipe(&numbers_read, &numbers_write, &inherited, 0) || nowhere == INVALID_HANDLE_VALUE) {
        return 2;
    }
    SetHandleInformation(numbers_write, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = numbers_read;
    startup.hStdOutput = nowhere;
    startup.hStdError = nowhere;
    PROCESS_INFORMATION started = {};
    wchar_t command[MAX_PATH + 3];
    std::swprintf(command, MAX_PATH + 3, L"\"%ls\"", argv[2]);
    if (!CreateProcessW(argv[2], command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
        std::fputs("longadd.exe could not be started\n", stderr);
        return 2;
    }
    CloseHandle(numbers_read);
    DWORD written = 0;
    WriteFile(numbers_write, "1 2\r\n", 5, &written, nullptr);
    CloseHandle(numbers_write);
    // The wait has begun once it has set the console's mode to 0.
    DWORD mode = 1;
    for (int tries = 0; tries < 2000 && GetConsoleMode(input, &mode) && mode != 0; ++tries) {
        Sleep(5);
    }
    if (mode != 0) {
        std::fputs("the key wait never set the console's mode\n", stderr);
        TerminateProcess(started.hProcess, 3);
        return 2;
    }
    bool ended_early = false;
    ULONGLONG ended_after_ms = 0;
    bool fed = false;
    if (std::wcscmp(argv[1], L"pieces") == 0) {
        fed = pieces();
    } else if (std::wcscmp(argv[1], L"after-a-pause") == 0) {
        fed = after_a_pause();
    } else if (std::wcscmp(argv[1], L"alt-code") == 0) {
        fed = alt_code(started.hProcess, &ended_early);
    } else if (std::wcscmp(argv[1], L"never-pauses") == 0) {
        fed = never_pauses(started.hProcess, &ended_after_ms);
    } else if (std::wcscmp(argv[1], L"dead-key") == 0) {
        fed = no_key_then(VK_OEM_7, 0, 'E', L'\u00e9', started.hProcess, &ended_early);
    } else if (std::wcscmp(argv[1], L"media-key") == 0) {
        fed = no_key_then(VK_VOLUME_UP, ENHANCED_KEY, 'A', L'a', started.hProcess, &ended_early);
    }
    if (!fed) {
        std::fputs("the events could not be written\n", stderr);
        TerminateProcess(started.hProcess, 3);
        return 2;
    }
    if (WaitForSingleObject(started.hProcess, 10000) != WAIT_OBJECT_0) {
        std::fputs("longadd.exe did not end\n", stderr);
        TerminateProcess(started.hProcess, 3);
        return 2;
    }
    DWORD status = 0;
    GetExitCodeProcess(started.hProcess, &status);
    DWORD left = 0;
    GetNumberOfConsoleInputEvents(input, &left);
    std::printf("ended-early %s\nstatus %lu\nleft %lu\nended-after-ms %llu\n", ended_early ? "yes" : "no", status, left,
                ended_after_ms);
    return 0;
}
