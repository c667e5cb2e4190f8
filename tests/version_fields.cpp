// Prints the version fields of a Windows program, one "Name=value" a line,
// as Windows reads them for Properties, Details.
//
//     version_fields.exe PROGRAM
#include <windows.h>

#include <cstdio>
#include <vector>

// Loads the program's version block into memory, then looks up a fixed list of names in it and
// prints those found. A field that is absent is skipped and the exit status stays 0; 1 means no
// version information, 2 a wrong call.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: version_fields PROGRAM\n");
        return 2;
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &handle);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoA(argv[1], 0, size, info.data())) {
        std::fprintf(stderr, "version_fields: no version information in %s\n", argv[1]);
        return 1;
    }
    const char *const names[] = {"FileDescription", "ProductName",    "FileVersion",
                                 "ProductVersion",  "LegalCopyright", "OriginalFilename"};
    for (const char *name : names) {
        char path[128];
        // Only the string table 040904B0 is searched, so fields kept under another language are
        // not printed.
        std::snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
        char *value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(info.data(), path, reinterpret_cast<void **>(&value), &length) && length > 0) {
            std::printf("%s=%s\n", name, value);
        }
    }
    return 0;
}
