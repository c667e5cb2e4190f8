// Prints what Windows reads from a program's resources: its version fields,
// one "Name=value" a line, as Properties, Details shows them, then a line
// "Manifest:" and the application manifest, if it has one.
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
    print_manifest(argv[1]);
    return 0;
}
