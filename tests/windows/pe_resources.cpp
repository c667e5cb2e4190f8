// Prints what Windows reads from a program's resources: its version fields,
// one "Name=value" a line, as Properties, Details shows them, then a line
// "Icons=" and the sizes of the program's icon that Windows loads as such,
// then a line "Manifest:" and the application manifest, if it has one.
//
//     pe_resources.exe PROGRAM
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

bool print_version_fields(const char *program)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(program, &handle);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoA(program, 0, size, info.data())) {
        return false;
    }
    const char *const names[] = {"CompanyName",    "FileDescription", "ProductName",     "FileVersion",
                                 "ProductVersion", "LegalCopyright",  "OriginalFilename"};
    for (const char *name : names) {
        char path[128];
        std::snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
        char *value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(info.data(), path, reinterpret_cast<void **>(&value), &length) && length > 0) {
            std::printf("%s=%s\n", name, value);
        }
    }
    return true;
}

// The manifest Windows applies at start-up: resource 1 of type RT_MANIFEST.
void print_manifest(const char *program)
{
    HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = module != nullptr ? FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)) : nullptr;
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded != nullptr) {
        std::printf("Manifest:\n");
        std::fwrite(LockResource(loaded), 1, SizeofResource(module, found), stdout);
    }
    if (module != nullptr) {
        FreeLibrary(module);
    }
}

// The first icon group, the one Explorer shows for the file.
BOOL CALLBACK take_first_name(HMODULE, LPCSTR, LPSTR name, LONG_PTR found)
{
    *reinterpret_cast<LPSTR *>(found) = name;
    return FALSE;
}

// Each size of the program's icon that Windows picks from its group and
// makes into an icon of that size, as the shell does when it shows it.
void print_icon_sizes(const char *program)
{
    HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        return;
    }
    LPSTR group_name = nullptr;
    EnumResourceNamesA(module, MAKEINTRESOURCEA(14), take_first_name, reinterpret_cast<LONG_PTR>(&group_name));
    HRSRC group = group_name != nullptr ? FindResourceA(module, group_name, MAKEINTRESOURCEA(14)) : nullptr;
    HGLOBAL group_data = group != nullptr ? LoadResource(module, group) : nullptr;
    std::printf("Icons=");
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    const char *separator = "";
    for (int size : sizes) {
        if (group_data == nullptr) {
            break;
        }
        auto *directory = static_cast<PBYTE>(LockResource(group_data));
        // The group's best match for this size; only an exact one counts.
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        HRSRC icon = id != 0 ? FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3)) : nullptr;
        HGLOBAL icon_data = icon != nullptr ? LoadResource(module, icon) : nullptr;
        HICON made = icon_data != nullptr
                         ? CreateIconFromResourceEx(static_cast<PBYTE>(LockResource(icon_data)),
                                                    SizeofResource(module, icon), TRUE, 0x00030000, 0, 0,
                                                    LR_DEFAULTCOLOR)
                         : nullptr;
        ICONINFO info{};
        BITMAP bitmap{};
        if (made != nullptr && GetIconInfo(made, &info) &&
            GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap) != 0 &&
            bitmap.bmWidth == size) {
            std::printf("%s%d", separator, size);
            separator = " ";
        }
        if (info.hbmColor != nullptr) {
            DeleteObject(info.hbmColor);
        }
        if (info.hbmMask != nullptr) {
            DeleteObject(info.hbmMask);
        }
        if (made != nullptr) {
            DestroyIcon(made);
        }
    }
    std::printf("\n");
    FreeLibrary(module);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pe_resources PROGRAM\n");
        return 2;
    }
    if (!print_version_fields(argv[1])) {
        std::fprintf(stderr, "pe_resources: no version information in %s\n", argv[1]);
        return 1;
    }
    print_icon_sizes(argv[1]);
    print_manifest(argv[1]);
    return 0;
}
