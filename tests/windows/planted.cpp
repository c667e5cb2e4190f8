// Stands in for a program that must never run: one that a user put in
// place of longadd's uninstaller, carrying longadd's product name
// (planted.rc), or, built without it, the first release's uninstaller,
// which carried no version information. If anything runs it, it leaves a
// file beside itself that says so, NAME.ran.

#include <cwchar>

#include <windows.h>

int wmain()
{
    wchar_t path[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return 1;
    }
    std::wcscpy(&path[length], L".ran");
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    CloseHandle(file);
    return 0;
}
