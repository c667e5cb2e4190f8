// Holds a file open, as an editor or a virus scanner may, until its
// standard input ends: others may read it, but not write or delete it.
// Says "held" once it holds the file.
//
//   hold_file FILE

#include <cstdio>

#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fputs("usage: hold_file FILE\n", stderr);
        return 2;
    }
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char ignored[256];
    while (std::fread(ignored, 1, sizeof ignored, stdin) > 0) {
    }
    CloseHandle(file);
    return 0;
}
