#include "file_marks.h"

#include <cstring>
#include <cwchar>

#include <windows.h>

#include "path_list.h"
#include "release_version.h"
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

// The file's version information, mapped as data (never run), to
// read(block, size); false where it has none, or read says false.
template <typename Read> bool read_version_information(const wchar_t *file, Read read)
{
    const HMODULE module =
        LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        return false;
    }
    // RT_VERSION as a wide name: the macro itself follows UNICODE.
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
    const HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void *block = loaded != nullptr ? LockResource(loaded) : nullptr;
    const bool result = block != nullptr &&
                        read(static_cast<const unsigned char *>(block), std::size_t{SizeofResource(module, resource)});
    FreeLibrary(module);
    return result;
}

// Whether block's ProductName is longadd's: longadd.exe, the installer and
// its uninstaller all say "longadd".
bool names_longadd(const unsigned char *block, std::size_t size)
{
    const wchar_t *name = nullptr;
    std::size_t length = 0;
    return version_product_name(block, size, &name, &length) && length == 7 && std::wmemcmp(name, L"longadd", 7) == 0;
}

}  // namespace

helper_status is_longadd(const wchar_t *file)
{
    return read_version_information(file, names_longadd) ? done : nothing_to_do;
}

helper_status installed_release_order(const wchar_t *file, const wchar_t *this_version)
{
    helper_status order = nothing_to_do;
    read_version_information(file, [&](const unsigned char *block, std::size_t size) {
        wchar_t installed[32];
        const wchar_t *version = nullptr;
        std::size_t length = 0;
        if (!names_longadd(block, size) || !version_string(block, size, L"ProductVersion", &version, &length) ||
            length >= sizeof installed / sizeof installed[0]) {
            return false;
        }
        std::wmemcpy(installed, version, length);
        installed[length] = L'\0';
        order = release_order(installed, this_version);
        return true;
    });
    return order;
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
