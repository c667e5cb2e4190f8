#include "registration.h"

#include <cwchar>

#include "install_folder.h"
#include "path_text.h"

registered_by registered_folder(const wchar_t *install_location, const wchar_t *uninstall_string, wchar_t *folder,
                                std::size_t capacity)
{
    if (install_location[0] != L'\0') {
        return full_folder_path(install_location, folder, capacity) == folder_verdict::usable
                   ? registered_by::install_location
                   : registered_by::none;
    }
    // "C:\Program Files\longadd\Uninstall.exe", in quotes or not.
    const wchar_t program[] = L"\\Uninstall.exe";
    const std::size_t program_length = sizeof program / sizeof program[0] - 1;
    const wchar_t *start = uninstall_string;
    std::size_t length = std::wcslen(uninstall_string);
    if (length >= 2 && start[0] == L'"' && start[length - 1] == L'"') {
        ++start;
        length -= 2;
    }
    if (length <= program_length ||
        !same_name(start + length - program_length, program_length, program, program_length)) {
        return registered_by::none;
    }
    static path_buffer given;
    if (length - program_length >= sizeof given / sizeof given[0]) {
        return registered_by::none;
    }
    wmemcpy(given, start, length - program_length);
    given[length - program_length] = L'\0';
    return full_folder_path(given, folder, capacity) == folder_verdict::usable ? registered_by::uninstall_string
                                                                               : registered_by::none;
}
