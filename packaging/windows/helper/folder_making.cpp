// Making the folder of an install, every missing level, and proving that it
// can be written to.

#include <cwchar>

#include <windows.h>

#include "install_folder.h"
#include "install_target.h"
#include "path_text.h"

helper_status make_folder(const wchar_t *folder)
{
    static path_buffer level;
    const std::size_t length = std::wcslen(folder);
    if (length == 0 || length > path_capacity - 16) {
        return failed;
    }
    // The levels it makes, outermost first: where each one ends in folder.
    std::size_t made_ends[256];
    std::size_t made_count = 0;
    bool ok = folder_root_length(folder) > 0;
    // The drive or the share is there, or nothing can be.
    for (std::size_t end = folder_root_length(folder) + 1; end <= length && ok; ++end) {
        if (end != length && folder[end] != L'\\') {
            continue;
        }
        wmemcpy(level, folder, end);
        level[end] = L'\0';
        const DWORD attributes = GetFileAttributesW(level);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            ok = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        } else if (made_count < sizeof made_ends / sizeof made_ends[0] && CreateDirectoryW(level, nullptr)) {
            made_ends[made_count++] = end;
        } else {
            ok = false;
        }
    }
    if (ok) {
        wmemcpy(level, folder, length);
        std::wcscpy(&level[length], L"\\longadd-setup.tmp");
        const HANDLE probe = CreateFileW(level, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        DWORD written = 0;
        ok = probe != INVALID_HANDLE_VALUE && WriteFile(probe, "longadd", 7, &written, nullptr) && written == 7;
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
        }
    }
    if (!ok) {
        while (made_count > 0) {
            const std::size_t end = made_ends[--made_count];
            wmemcpy(level, folder, end);
            level[end] = L'\0';
            RemoveDirectoryW(level);
        }
        return failed;
    }
    return made_count > 0 ? done : nothing_to_do;
}
