#include "path_reading.h"

#include <cwchar>

#include <windows.h>

#include "path_text.h"

bool windows_reading(const wchar_t *entry, std::size_t entry_length, wchar_t *out, std::size_t capacity)
{
    static path_buffer written, expanded;
    if (entry_length > path_capacity) {
        return false;
    }
    wmemcpy(written, entry, entry_length);
    written[entry_length] = L'\0';
    const DWORD length = ExpandEnvironmentStringsW(written, expanded, path_capacity + 1);
    if (length == 0 || length > path_capacity + 1) {
        return false;
    }
    const DWORD long_length = GetLongPathNameW(expanded, out, static_cast<DWORD>(capacity));
    if (long_length > 0 && long_length < capacity) {
        return true;
    }
    const std::size_t expanded_length = std::wcslen(expanded);  // not there: as expanded
    if (expanded_length >= capacity) {
        return false;
    }
    wmemcpy(out, expanded, expanded_length + 1);
    return true;
}
