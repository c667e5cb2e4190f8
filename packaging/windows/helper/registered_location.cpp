// Which folder the scope's registration under Apps names, read from the
// registry for registration.h to decide.

#include <cwchar>

#include <windows.h>

#include "install_target.h"
#include "path_text.h"
#include "registration.h"
#include "result_file.h"

namespace {

// A string value of the scope's registration under Apps into value; "" where
// there is none.
void registration_value(HKEY root, const wchar_t *name, path_buffer &value)
{
    DWORD size = sizeof value;
    if (RegGetValueW(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\longadd", name,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value, &size) != ERROR_SUCCESS) {
        value[0] = L'\0';
    }
}

}  // namespace

int find_registered_folder(const wchar_t *scope, const wchar_t *result_file)
{
    static path_buffer install_location, uninstall_string, folder;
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
