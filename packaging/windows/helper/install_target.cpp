#include "install_target.h"

#include <cwchar>

#include <windows.h>

#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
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
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) &&
        full_folder_path(path, buffer, MAX_PATH + 1) == folder_verdict::usable) {
        found = buffer;
    }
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
    const DWORD size = static_cast<DWORD>(std::wcslen(text) * sizeof(wchar_t));
    DWORD written = 0;
    const bool wrote = WriteFile(file, text, size, &written, nullptr) && written == size;
    return CloseHandle(file) && wrote;
}

// A string value of the scope's registration under Apps into value; "" where
// there is none.
void registration_value(HKEY root, const wchar_t *name, wchar_t (&value)[path_capacity + 1])
{
    DWORD size = sizeof value;
    if (RegGetValueW(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\longadd", name,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value, &size) != ERROR_SUCCESS) {
        value[0] = L'\0';
    }
}

// How long the part of full is that exists (at least its root), cut back a
// level at a time.
std::size_t existing_length(const wchar_t *full)
{
    static wchar_t part[path_capacity + 1];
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
template <typename HowNamed>
bool respelled(const wchar_t *full, wchar_t (&out)[path_capacity + 1], HowNamed how_named)
{
    static wchar_t part[path_capacity + 1];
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
    static wchar_t final_path[path_capacity + 1];
    const DWORD length = GetFinalPathNameByHandleW(folder, final_path, path_capacity + 1,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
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

namespace {

// The system's own folders, as Windows names them now, into folders; a
// plain function rather than a constructor, so that no guarded static
// brings the C++ runtime's locks into the helper.
struct named_system_folders {
    wchar_t windows[MAX_PATH + 1], program_files[MAX_PATH + 1], program_files_x86[MAX_PATH + 1],
        profiles[MAX_PATH + 1], own_profile[MAX_PATH + 1];
    system_folders folders;
};

const system_folders &name_system_folders(named_system_folders &named)
{
    named.folders = {known_folder(FOLDERID_Windows, named.windows),
                     known_folder(FOLDERID_ProgramFiles, named.program_files),
                     known_folder(FOLDERID_ProgramFilesX86, named.program_files_x86),
                     known_folder(FOLDERID_UserProfiles, named.profiles),
                     known_folder(FOLDERID_Profile, named.own_profile)};
    return named.folders;
}

named_system_folders named;

}  // namespace

helper_status secure_folder(const wchar_t *folder)
{
    static wchar_t full[path_capacity + 1];
    if (full_folder_path(folder, full, path_capacity + 1) != folder_verdict::usable) {
        return failed;
    }
    if (!needs_own_access_list(full, name_system_folders(named))) {
        return nothing_to_do;
    }
    // Program Files' own, less what only Windows' own installers need: SYSTEM
    // and the administrators change it, users read and run it, for the
    // folder and all it holds, and nothing is inherited from above.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &descriptor, nullptr)) {
        return failed;
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    helper_status status = failed;
    if (GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) && present &&
        SetNamedSecurityInfoW(full, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, list, nullptr) == ERROR_SUCCESS) {
        status = done;
    }
    LocalFree(descriptor);
    return status;
}

int check_folder(const wchar_t *folder, const wchar_t *result_file)
{
    static wchar_t full[path_capacity + 1];
    folder_verdict verdict = full_folder_path(folder, full, path_capacity + 1);
    if (verdict == folder_verdict::usable) {
        const system_folders &system = name_system_folders(named);
        verdict = check_install_folder(full, system);
        // One spelling: the long form of what exists. And where a part of
        // it is a link, where it really leads must be a folder to take too.
        static wchar_t long_form[path_capacity + 1], final_form[path_capacity + 1];
        if (verdict == folder_verdict::usable && respelled(full, long_form, long_name)) {
            std::wcscpy(full, long_form);
            verdict = check_install_folder(full, system);
        }
        if (verdict == folder_verdict::usable) {
            verdict = respelled(full, final_form, final_name) ? check_install_folder(final_form, system)
                                                              : folder_verdict::unchecked;
        }
    }
    if (verdict != folder_verdict::usable) {
        return folder_refused + static_cast<int>(verdict);
    }
    return write_result(result_file, full) ? done : failed;
}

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
