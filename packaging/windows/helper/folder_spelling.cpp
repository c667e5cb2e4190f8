// A folder to install into, taken in its one spelling: the full path, the
// long form of each part that exists, and where links lead checked too.

#include <cwchar>

#include <windows.h>

#include "install_folder.h"
#include "install_target.h"
#include "path_text.h"
#include "result_file.h"
#include "system_folders_now.h"

namespace {

// How long the part of full is that exists (at least its root), cut back a
// level at a time.
std::size_t existing_length(const wchar_t *full)
{
    static path_buffer part;
    const std::size_t root = folder_root_length(full);
    std::size_t end = std::wcslen(full);
    while (end > root + 1) {
        wmemcpy(part, full, end);
        part[end] = L'\0';
        if (GetFileAttributesW(part) != INVALID_FILE_ATTRIBUTES) {
            break;
        }
        while (end > root + 1 && full[end - 1] != L'\\') {
            --end;
        }
        if (end > root + 1) {
            --end;  // the separator before that level
        }
    }
    return end;
}

// The folder with its existing part put through how_named (a spelling of
// it, of capacity characters), the rest as given, into out; false when
// Windows gives no such spelling or it does not fit.
template <typename HowNamed> bool respelled(const wchar_t *full, path_buffer &out, HowNamed how_named)
{
    static path_buffer part;
    const std::size_t end = existing_length(full);
    wmemcpy(part, full, end);
    part[end] = L'\0';
    const std::size_t length = how_named(part, out, path_capacity + 1);
    const std::size_t rest = std::wcslen(full + end);
    if (length == 0 || length + rest > path_capacity) {
        return false;
    }
    // One separator between the two: the drive's root ends with one, and
    // the rest may start with one.
    std::size_t at = length;
    const bool out_ends_with_one = at > 0 && out[at - 1] == L'\\';
    const bool rest_starts_with_one = rest > 0 && full[end] == L'\\';
    if (out_ends_with_one && rest_starts_with_one) {
        --at;
    } else if (!out_ends_with_one && !rest_starts_with_one && rest > 0) {
        if (length + rest + 1 > path_capacity) {
            return false;
        }
        out[at++] = L'\\';
    }
    wmemcpy(out + at, full + end, rest + 1);
    return true;
}

// Each part that exists in its long form, as Windows shows it, never an 8.3 name.
std::size_t long_name(const wchar_t *part, wchar_t *out, std::size_t capacity)
{
    const DWORD length = GetLongPathNameW(part, out, static_cast<DWORD>(capacity));
    return length < capacity ? length : 0;
}

// Where the part that exists really is, links (junctions, symbolic links)
// followed: the final path of a handle to it, without the \\?\ prefix.
std::size_t final_name(const wchar_t *part, wchar_t *out, std::size_t capacity)
{
    // A file where a folder should be leads nowhere: making the folder fails later, and says so.
    const DWORD attributes = GetFileAttributesW(part);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        const std::size_t length = std::wcslen(part);
        if (length >= capacity) {
            return 0;
        }
        wmemcpy(out, part, length + 1);
        return length;
    }
    const HANDLE folder = CreateFileW(part, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return 0;
    }
    static path_buffer final_path;
    const DWORD length =
        GetFinalPathNameByHandleW(folder, final_path, path_capacity + 1, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(folder);
    if (length == 0 || length > path_capacity) {
        return 0;
    }
    // \\?\C:\... or \\?\UNC\server\share\...
    const wchar_t *text = final_path;
    std::size_t skipped = 0;
    if (std::wcsncmp(text, L"\\\\?\\UNC\\", 8) == 0) {
        skipped = 6;  // keeps "\\" of "\\server"
        final_path[6] = L'\\';
    } else if (std::wcsncmp(text, L"\\\\?\\", 4) == 0) {
        skipped = 4;
    }
    const std::size_t kept = length - skipped;
    if (kept >= capacity) {
        return 0;
    }
    wmemcpy(out, text + skipped, kept + 1);
    return kept;
}

}  // namespace

int check_folder(const wchar_t *folder, const wchar_t *result_file, bool for_all_users)
{
    static path_buffer full;
    const auto check = for_all_users ? check_folder_for_all_users : check_install_folder;
    folder_verdict verdict = full_folder_path(folder, full, path_capacity + 1);
    if (verdict == folder_verdict::usable) {
        const system_folders &system = system_folders_now();
        verdict = check(full, system);
        // One spelling: the long form of what exists. And where a part of
        // it is a link, where it really leads must be a folder to take too.
        static path_buffer long_form, final_form;
        if (verdict == folder_verdict::usable && respelled(full, long_form, long_name)) {
            std::wcscpy(full, long_form);
            verdict = check(full, system);
        }
        if (verdict == folder_verdict::usable) {
            verdict = respelled(full, final_form, final_name) ? check(final_form, system) : folder_verdict::unchecked;
        }
    }
    if (verdict != folder_verdict::usable) {
        return folder_refused + static_cast<int>(verdict);
    }
    return write_result(result_file, full) ? done : failed;
}
