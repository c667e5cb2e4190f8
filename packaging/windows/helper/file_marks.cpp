#include "file_marks.h"

#include <cstring>
#include <cwchar>

#include <windows.h>

#include "path_list.h"
#include "text_marks.h"
#include "version_info.h"

namespace {

// The file's bytes into contents; false when it cannot be read or is too
// large to be one of the install's texts (it fills the buffer).
bool read_text(const wchar_t *file, unsigned char (&contents)[256 * 1024], text_bytes &text)
{
    const HANDLE handle =
        CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD size = 0;
    const bool read = ReadFile(handle, contents, sizeof contents, &size, nullptr) != 0;
    CloseHandle(handle);
    text = {contents, size};
    return read && size < sizeof contents;
}

}  // namespace

// longadd.exe, the installer and its uninstaller all say ProductName
// "longadd".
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

helper_status is_ours(const wchar_t *file, const wchar_t *shipped_folder)
{
    static path_buffer shipped;
    const wchar_t *name = std::wcsrchr(file, L'\\');
    name = name != nullptr ? name + 1 : file;
    switch (ownership_mark(name)) {
    case mark::version_information:
        return is_longadd(file);
    case mark::shipped_bytes: {
        static unsigned char contents[2][256 * 1024];
        text_bytes text{}, shipped_text{};
        if (std::swprintf(shipped, path_capacity + 1, L"%ls\\%ls", shipped_folder, name) < 0 ||
            !read_text(file, contents[0], text) || !read_text(shipped, contents[1], shipped_text)) {
            return nothing_to_do;
        }
        // An earlier release's text counts where the folder's program is longadd's.
        static path_buffer program;
        const std::size_t folder_length = static_cast<std::size_t>(name - file);
        const wchar_t program_name[] = L"longadd.exe";
        bool program_is_longadds = false;
        if (folder_length + sizeof program_name / sizeof program_name[0] <= path_capacity + 1) {
            wmemcpy(program, file, folder_length);
            std::wcscpy(program + folder_length, program_name);
            program_is_longadds = is_longadd(program) == done;
        }
        return is_longadds_text(name, text, shipped_text, program_is_longadds) ? done : nothing_to_do;
    }
    case mark::none:
        break;
    }
    return nothing_to_do;
}
