#include "file_marks.h"

#include <cstring>
#include <cwchar>

#include <windows.h>

#include "path_list.h"
#include "version_info.h"

namespace {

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
        // A file that fills the buffer is too large to be one of them.
        const bool read = ReadFile(handle, contents[i], sizeof contents[i], &sizes[i], nullptr) != 0;
        CloseHandle(handle);
        if (!read || sizes[i] == sizeof contents[i]) {
            return false;
        }
    }
    return sizes[0] == sizes[1] && std::memcmp(contents[0], contents[1], sizes[0]) == 0;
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
    // The length is tested first, so wmemcmp stays within the name and "longadd2" does not pass.
    // All of this precedes FreeLibrary, which unmaps the block.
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
