// What the installer and the uninstaller cannot do in NSIS strings, which
// hold 1,024 characters: edit a PATH of any length, one entry, keeping the
// value's type and every other character; and tell longadd's own
// uninstaller from another program's file. They write it to their temporary
// folder and run it:
//
//   install_helper path-add machine|user FOLDER
//   install_helper path-remove machine|user FOLDER
//   install_helper path-remove-made machine|user FOLDER
//   install_helper is-longadd FILE
//
// path-remove-made is for a PATH value that path-add made (status 5): once
// the folder's entry is off and nothing is left, the value goes too, as it
// was not there before.
//
// Its exit status says what happened (see helper_status).

#include <cwchar>

#include <windows.h>

#include "path_list.h"

namespace {

enum helper_status : int {
    done = 0,           // added, removed, or it is longadd's
    nothing_to_do = 1,  // already there, not there, or not longadd's
    unreadable = 2,     // PATH is not one string value that can be read whole: not written
    too_long = 3,       // PATH would pass what a variable holds: not written
    failed = 4,         // the key could not be opened or written, or a wrong command line
    made = 5,           // added, into a PATH value it made, there being none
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

// Whether the file's version information names it longadd's: the
// installer's and its uninstaller's both say ProductName "longadd".
helper_status is_longadd(const wchar_t *file)
{
    static BYTE information[64 * 1024];
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0 || size > sizeof information || !GetFileVersionInfoW(file, 0, size, information)) {
        return nothing_to_do;
    }
    struct translation {
        WORD language;
        WORD code_page;
    } *translations = nullptr;
    UINT translations_size = 0;
    if (!VerQueryValueW(information, L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations),
                        &translations_size) ||
        translations_size < sizeof *translations) {
        return nothing_to_do;
    }
    wchar_t query[64];
    std::swprintf(query, sizeof query / sizeof query[0], L"\\StringFileInfo\\%04x%04x\\ProductName",
                  translations[0].language, translations[0].code_page);
    const wchar_t *name = nullptr;
    UINT name_length = 0;
    if (!VerQueryValueW(information, query, reinterpret_cast<void **>(const_cast<wchar_t **>(&name)), &name_length)) {
        return nothing_to_do;
    }
    return std::wcscmp(name, L"longadd") == 0 ? done : nothing_to_do;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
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
    return failed;
}
