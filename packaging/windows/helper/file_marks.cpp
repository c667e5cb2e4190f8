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

}  // namespace

namespace {

// The string key of the file's version information into text (up to
// capacity characters with the NUL); false where there is none. The file
// is mapped as data, never run.
bool file_version_string(const wchar_t *file, const wchar_t *key, wchar_t *text, std::size_t capacity)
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
    const wchar_t *found = nullptr;
    std::size_t length = 0;
    const bool read = block != nullptr &&
                      version_string(static_cast<const unsigned char *>(block), SizeofResource(module, resource), key,
                                     &found, &length) &&
                      length < capacity;
    if (read) {
        std::wmemcpy(text, found, length);
        text[length] = L'\0';
    }
    FreeLibrary(module);
    return read;
}

}  // namespace

// longadd.exe, the installer and its uninstaller all say ProductName
// "longadd".
helper_status is_longadd(const wchar_t *file)
{
    wchar_t name[16];
    return file_version_string(file, L"ProductName", name, sizeof name / sizeof name[0]) &&
                   std::wcscmp(name, L"longadd") == 0
               ? done
               : nothing_to_do;
}

helper_status installed_release_order(const wchar_t *file, const wchar_t *this_version)
{
    wchar_t installed[32];
    if (is_longadd(file) != done ||
        !file_version_string(file, L"ProductVersion", installed, sizeof installed / sizeof installed[0])) {
        return nothing_to_do;
    }
    return release_order(installed, this_version);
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
