// What the installer and the uninstaller cannot do in NSIS strings, which
// hold 1,024 characters, or should not decide in NSIS script: edit a PATH
// of any length, one entry, keeping the value's type and every other
// character; tell longadd's own files from another program's; and take a
// folder to install into in one spelling, refusing those that are no
// folder of its own. They write it to their temporary folder and run it:
//
//   install_helper path-add machine|user FOLDER
//   install_helper path-remove machine|user FOLDER
//   install_helper path-remove-made machine|user FOLDER
//   install_helper is-longadd FILE
//   install_helper is-ours FILE SHIPPED_FOLDER
//   install_helper shortcut-leads-to SHORTCUT PROGRAM
//   install_helper registered-folder machine|user RESULT_FILE
//   install_helper folder FOLDER RESULT_FILE
//   install_helper make-folder FOLDER
//
// path-remove-made is for a PATH value that path-add made (status 5): once
// the folder's entry is off and nothing is left, the value goes too, as it
// was not there before.
//
// is-ours tells whether a file of the install's names is longadd's, even
// where no registration or uninstaller says so: a program by its version
// information, a text by being the same, byte for byte, as the one in
// SHIPPED_FOLDER (the installer's own copy).
//
// shortcut-leads-to tells whether a shortcut (.lnk) starts PROGRAM, so that
// the install changes only a shortcut of its own.
//
// registered-folder writes the folder that the scope's registration under
// Apps names into RESULT_FILE, as folder does, with done for this release's
// layout, first_release for the first release's, nothing_to_do for none.
//
// folder writes the folder's full path into RESULT_FILE (UTF-16LE, no
// terminator), or exits with folder_refused plus the reason
// (folder_verdict). make-folder makes the folder with every level missing
// and writes a file into it and deletes it again; when anything fails it
// takes away what it made.
//
// It runs with the installer's rights, from a folder in the user's TEMP: it
// is a Windows program, so that no console window flashes, and it loads
// only DLLs from System32 (see wmain). Its exit status says what happened
// (see helper_status).

#include <cstring>
#include <cwchar>

#include <windows.h>

#include <knownfolders.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "install_folder.h"
#include "path_list.h"
#include "registration.h"
#include "version_info.h"

namespace {

enum helper_status : int {
    done = 0,           // added, removed, or it is longadd's
    nothing_to_do = 1,  // already there, not there, or not longadd's
    unreadable = 2,     // PATH is not one string value that can be read whole: not written
    too_long = 3,       // PATH would pass what a variable holds: not written
    failed = 4,         // the key could not be opened or written, or a wrong command line
    made = 5,           // added, into a PATH value it made, there being none
    first_release = 6,  // registered as the first release registered it
    folder_refused = 10,  // plus the folder_verdict: no folder to install into
};

enum class path_edit { add, remove, remove_made };

// How the registry held PATH, so that it is written back the same way.
struct stored_form {
    DWORD type;
    bool terminated;  // the data ended with a NUL
    bool existed;     // false: there was no value, and this one is made
};

path_value path;  // 64 KiB: kept out of the stack

helper_status read_path(HKEY key, stored_form *form)
{
    DWORD type = 0;
    DWORD size = sizeof path.text;
    const LSTATUS status = RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE *>(path.text), &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        // No PATH of its own yet (a new user's): made as Windows makes one.
        path.text[0] = L'\0';
        path.length = 0;
        *form = {REG_EXPAND_SZ, true, false};
        return done;
    }
    // ERROR_MORE_DATA: longer than any variable can be.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size % sizeof(wchar_t) != 0) {
        return unreadable;
    }
    std::size_t length = size / sizeof(wchar_t);
    const bool terminated = length > 0 && path.text[length - 1] == L'\0';
    if (terminated) {
        --length;
    }
    if (length > path_capacity || wmemchr(path.text, L'\0', length) != nullptr) {
        return unreadable;
    }
    path.text[length] = L'\0';
    path.length = length;
    *form = {type, terminated, true};
    return done;
}

// Writes the value back, or deletes it when asked to (empty, and made by path-add).
bool write_path(HKEY key, const stored_form &form, bool delete_value)
{
    const DWORD size = static_cast<DWORD>((path.length + (form.terminated ? 1 : 0)) * sizeof(wchar_t));
    const LSTATUS status = delete_value ? RegDeleteValueW(key, L"Path")
                                        : RegSetValueExW(key, L"Path", 0, form.type,
                                                         reinterpret_cast<const BYTE *>(path.text), size);
    if (status != ERROR_SUCCESS) {
        return false;
    }
    // Explorer and new consoles take the new PATH from here on.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG,
                        5000, nullptr);
    return true;
}

helper_status edit_path(path_edit edit, const wchar_t *scope, const wchar_t *folder)
{
    HKEY root = HKEY_LOCAL_MACHINE;
    const wchar_t *subkey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    if (std::wcscmp(scope, L"user") == 0) {
        root = HKEY_CURRENT_USER;
        subkey = L"Environment";
    } else if (std::wcscmp(scope, L"machine") != 0) {
        return failed;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return failed;
    }
    stored_form form = {};
    helper_status status = read_path(key, &form);
    const std::size_t folder_length = std::wcslen(folder);
    const bool add = edit == path_edit::add;
    if (status == done) {
        if (add && has_entry(path, folder, folder_length)) {
            status = nothing_to_do;
        } else if (add && !append_entry(path, folder, folder_length)) {
            status = too_long;
        } else if (!add && !remove_entry(path, folder, folder_length)) {
            status = nothing_to_do;
        } else if (!write_path(key, form, edit == path_edit::remove_made && path.length == 0)) {
            status = failed;
        } else if (add && !form.existed) {
            status = made;
        }
    }
    RegCloseKey(key);
    return status;
}

// Whether the file's version information names it longadd's: longadd.exe,
// the installer and its uninstaller all say ProductName "longadd". The file
// is mapped as data, never run.
helper_status is_longadd(const wchar_t *file)
{
    const HMODULE module =
        LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        return nothing_to_do;
    }
    helper_status status = nothing_to_do;
    // RT_VERSION as a wide name: the macro itself follows UNICODE.
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
    const HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void *block = loaded != nullptr ? LockResource(loaded) : nullptr;
    const wchar_t *name = nullptr;
    std::size_t length = 0;
    if (block != nullptr &&
        version_product_name(static_cast<const unsigned char *>(block), SizeofResource(module, resource), &name,
                             &length) &&
        length == 7 && std::wmemcmp(name, L"longadd", 7) == 0) {
        status = done;
    }
    FreeLibrary(module);
    return status;
}

// Whether the two files hold the same bytes; a file too large to be one of
// the install's texts holds none of them.
bool same_bytes(const wchar_t *file, const wchar_t *other)
{
    static unsigned char contents[2][256 * 1024];
    const wchar_t *names[2] = {file, other};
    DWORD sizes[2] = {};
    for (int i = 0; i < 2; ++i) {
        const HANDLE handle = CreateFileW(names[i], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return false;
        }
        // One byte more than the buffer holds shows a file too large.
        const bool read = ReadFile(handle, contents[i], sizeof contents[i], &sizes[i], nullptr) != 0;
        CloseHandle(handle);
        if (!read || sizes[i] == sizeof contents[i]) {
            return false;
        }
    }
    return sizes[0] == sizes[1] && std::memcmp(contents[0], contents[1], sizes[0]) == 0;
}

helper_status is_ours(const wchar_t *file, const wchar_t *shipped_folder)
{
    static wchar_t shipped[path_capacity + 1];
    const wchar_t *name = std::wcsrchr(file, L'\\');
    name = name != nullptr ? name + 1 : file;
    switch (ownership_mark(name)) {
    case mark::version_information:
        return is_longadd(file);
    case mark::shipped_bytes:
        if (std::swprintf(shipped, path_capacity + 1, L"%ls\\%ls", shipped_folder, name) < 0) {
            return failed;
        }
        return same_bytes(file, shipped) ? done : nothing_to_do;
    case mark::none:
        break;
    }
    return nothing_to_do;
}

// Whether two full paths name the same file, as Windows spells them.
bool same_path(const wchar_t *path, const wchar_t *other)
{
    static wchar_t full[2][path_capacity + 1];
    return full_folder_path(path, full[0], path_capacity + 1) == folder_verdict::usable &&
           full_folder_path(other, full[1], path_capacity + 1) == folder_verdict::usable &&
           CompareStringOrdinal(full[0], -1, full[1], -1, TRUE) == CSTR_EQUAL;
}

helper_status shortcut_leads_to(const wchar_t *shortcut, const wchar_t *program)
{
    static wchar_t target[path_capacity + 1];
    bool leads = false;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return failed;
    }
    IShellLinkW *link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void **>(&link)))) {
        IPersistFile *file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
            // The target as stored: the shortcut is read, never followed.
            leads = SUCCEEDED(file->Load(shortcut, STGM_READ)) &&
                    link->GetPath(target, path_capacity + 1, nullptr, SLGP_RAWPATH) == S_OK &&
                    same_path(target, program);
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return leads ? done : nothing_to_do;
}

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

int check_folder(const wchar_t *folder, const wchar_t *result_file)
{
    static wchar_t full[path_capacity + 1];
    folder_verdict verdict = full_folder_path(folder, full, path_capacity + 1);
    if (verdict == folder_verdict::usable) {
        wchar_t windows[MAX_PATH + 1], program_files[MAX_PATH + 1], program_files_x86[MAX_PATH + 1],
            profiles[MAX_PATH + 1], own_profile[MAX_PATH + 1];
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

// Makes folder (a full path) with every missing level, and proves that a
// file can be written there; done when it made the folder, nothing_to_do
// when it was there already, failed (with nothing left of what it made)
// otherwise.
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

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    // DLLs loaded from here on come from System32 alone, never from the
    // folder the helper runs from, which the user may write to. What it
    // imports is on Windows' KnownDLLs list, which is never searched for.
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return failed;
    }
    if (argc == 4 && std::wcscmp(argv[1], L"path-add") == 0) {
        return edit_path(path_edit::add, argv[2], argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"path-remove") == 0) {
        return edit_path(path_edit::remove, argv[2], argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"path-remove-made") == 0) {
        return edit_path(path_edit::remove_made, argv[2], argv[3]);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"is-longadd") == 0) {
        return is_longadd(argv[2]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"is-ours") == 0) {
        return is_ours(argv[2], argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"shortcut-leads-to") == 0) {
        return shortcut_leads_to(argv[2], argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"registered-folder") == 0) {
        return find_registered_folder(argv[2], argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"folder") == 0) {
        return check_folder(argv[2], argv[3]);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"make-folder") == 0) {
        return make_folder(argv[2]);
    }
    return failed;
}
