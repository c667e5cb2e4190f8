/*
 * Replaces the file's whole content with the text's UTF-16 characters, adding no byte order mark.
 */
#include "result_file.h"

#include <cwchar>

#include <windows.h>

bool write_result(const wchar_t *file_name, const wchar_t *text)
{
    const HANDLE file =
        CreateFileW(file_name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD size = static_cast<DWORD>(std::wcslen(text) * sizeof(wchar_t));
    DWORD written = 0;
    const bool wrote = WriteFile(file, text, size, &written, nullptr) && written == size;
    // CloseHandle stands first so that a failed write still closes the handle.
    return CloseHandle(file) && wrote;
}
