#include "path_edit.h"

#include <cwchar>

#include <windows.h>

#include "path_list.h"
#include "path_reading.h"

namespace {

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
    const LSTATUS status =
        delete_value ? RegDeleteValueW(key, L"Path")
                     : RegSetValueExW(key, L"Path", 0, form.type, reinterpret_cast<const BYTE *>(path.text), size);
    if (status != ERROR_SUCCESS) {
        return false;
    }
    // Explorer and new consoles take the new PATH from here on.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG,
                        5000, nullptr);
    return true;
}

}  // namespace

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
        if (add && has_entry(path, folder, folder_length, windows_reading)) {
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
