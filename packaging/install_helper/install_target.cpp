/*
 * Serves three requests about the install folder: looking up the one a scope's registration names,
 * bringing a wanted folder to its full path and judging it, and creating a folder with a write
 * test. The first two hand their text to the caller through a result file, the third answers by
 * status alone. They share no state and can run in any order, but their path buffers are static,
 * so none may run on two threads at once.
 */
#include "install_target.h"

#include <cwchar>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "install_folder.h"
#include "path_list.h"
#include "registration.h"

namespace {

// A folder of Windows' own, as a full path, into buffer; nullptr where
// there is none.
const wchar_t *known_folder(REFKNOWNFOLDERID id, wchar_t (&buffer)[MAX_PATH + 1])
{
    wchar_t *path = nullptr;
    const wchar_t *found = nullptr;
    // KF_FLAG_DONT_VERIFY yields the path even where the folder does not exist on disk.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) &&
        full_folder_path(path, buffer, MAX_PATH + 1) == folder_verdict::usable) {
        found = buffer;
    }
    // The shell's string is the caller's to free, also after a failure; freeing nullptr does
    // nothing.
    CoTaskMemFree(path);
    return found;
}

// Writes text into file as UTF-16LE without a terminator, as NSIS reads it.
bool write_result(const wchar_t *file_name, const wchar_t *text)
{
    const HANDLE file = CreateFileW(file_name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Bytes, not characters: "C:\a" is 4 characters and gives 8.
    const DWORD size = static_cast<DWORD>(std::wcslen(text) * sizeof(wchar_t));
    DWORD written = 0;
    const bool wrote = WriteFile(file, text, size, &written, nullptr) && written == size;
    // CloseHandle stands first so that a failed write still closes the handle.
    return CloseHandle(file) && wrote;
}

// A string value of the scope's registration under Apps into value; "" where
// there is none.
void registration_value(HKEY root, const wchar_t *name, wchar_t (&value)[path_capacity + 1])
{
    DWORD size = sizeof value;
    // RRF_NOEXPAND keeps %variables% as stored, and RegGetValueW requires it when REG_EXPAND_SZ is
    // accepted. A value too long for the buffer counts as absent.
    if (RegGetValueW(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\longadd", name,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value, &size) != ERROR_SUCCESS) {
        value[0] = L'\0';
    }
}

}  // namespace

// RESULT_FILE is written only once a folder is found, so the status has to be looked at before the
// file.
int find_registered_folder(const wchar_t *scope, const wchar_t *result_file)
{
    static wchar_t install_location[path_capacity + 1], uninstall_string[path_capacity + 1],
        folder[path_capacity + 1];
    HKEY root = HKEY_LOCAL_MACHINE;
    if (std::wcscmp(scope, L"user") == 0) {
        root = HKEY_CURRENT_USER;
    } else if (std::wcscmp(scope, L"machine") != 0) {
        return failed;
    }
    registration_value(root, L"InstallLocation", install_location);
    registration_value(root, L"UninstallString", uninstall_string);
    const registered_by found = registered_folder(install_location, uninstall_string, folder, path_capacity + 1);
    if (found == registered_by::none) {
        return nothing_to_do;
    }
    if (!write_result(result_file, folder)) {
        return failed;
    }
    return found == registered_by::install_location ? done : first_release;
}

// Returns int because a refusal is a sum: a verdict numbered 3 would exit with 13.
int check_folder(const wchar_t *folder, const wchar_t *result_file)
{
    static wchar_t full[path_capacity + 1];
    folder_verdict verdict = full_folder_path(folder, full, path_capacity + 1);
    if (verdict == folder_verdict::usable) {
        wchar_t windows[MAX_PATH + 1], program_files[MAX_PATH + 1], program_files_x86[MAX_PATH + 1],
            profiles[MAX_PATH + 1], own_profile[MAX_PATH + 1];
        // Holds pointers into the buffers above, which must outlive it; an entry is nullptr where
        // Windows gave no usable path.
        const system_folders system = {
            known_folder(FOLDERID_Windows, windows),     known_folder(FOLDERID_ProgramFiles, program_files),
            known_folder(FOLDERID_ProgramFilesX86, program_files_x86),
            known_folder(FOLDERID_UserProfiles, profiles), known_folder(FOLDERID_Profile, own_profile),
        };
        verdict = check_install_folder(full, system);
    }
    if (verdict != folder_verdict::usable) {
        return folder_refused + static_cast<int>(verdict);
    }
    return write_result(result_file, full) ? done : failed;
}

// Returning nothing_to_do still means that the write test passed.
helper_status make_folder(const wchar_t *folder)
{
    static wchar_t level[path_capacity + 1];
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
        // Stops only where a level ends: C:\Tools\longadd is tried at 8 (C:\Tools) and at 16 (the
        // whole).
        if (end != length && folder[end] != L'\\') {
            continue;
        }
        wmemcpy(level, folder, end);
        level[end] = L'\0';
        const DWORD attributes = GetFileAttributesW(level);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // A plain file in a level's place ends the walk.
            ok = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        } else if (made_count < sizeof made_ends / sizeof made_ends[0] && CreateDirectoryW(level, nullptr)) {
            // Only levels created here are recorded, so the undoing below leaves earlier folders
            // alone.
            made_ends[made_count++] = end;
        } else {
            ok = false;
        }
    }
    if (ok) {
        wmemcpy(level, folder, length);
        std::wcscpy(&level[length], L"\\longadd-setup.tmp");
        // CREATE_NEW refuses a name already taken, so no existing file is overwritten.
        const HANDLE probe = CreateFileW(level, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        DWORD written = 0;
        ok = probe != INVALID_HANDLE_VALUE && WriteFile(probe, "longadd", 7, &written, nullptr) && written == 7;
        if (probe != INVALID_HANDLE_VALUE) {
            // Closing deletes the probe, which must be gone before the undoing: RemoveDirectoryW
            // takes only empty folders.
            CloseHandle(probe);
        }
    }
    if (!ok) {
        // Innermost first: with ends 8 and 16 recorded, 16 goes before 8, as a parent is not empty
        // until then.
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
