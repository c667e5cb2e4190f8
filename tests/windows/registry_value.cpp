// Reads or writes one registry value exactly, of any length, for the
// installer test: wine's reg.exe cannot show a value of many thousand
// characters. The data goes through a file, whole and byte for byte.
//
//   registry_value get HKLM|HKCU SUBKEY NAME FILE   (prints the type: REG_SZ, REG_EXPAND_SZ, ... or "none")
//   registry_value set HKLM|HKCU SUBKEY NAME REG_SZ|REG_EXPAND_SZ FILE
//   registry_value delete HKLM|HKCU SUBKEY NAME

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include <windows.h>

namespace {

BYTE data[1024 * 1024];

// Says what failed, so that a failing test shows why.
int failed(const char *what, long code)
{
    std::fprintf(stderr, "registry_value: %s failed (%ld)\n", what, code);
    return 2;
}

HKEY root_of(const wchar_t *name)
{
    return std::wcscmp(name, L"HKCU") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

int get(HKEY key, const wchar_t *name, const wchar_t *file)
{
    DWORD type = 0;
    DWORD size = sizeof data;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, data, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        std::puts("none");
        return 0;
    }
    if (status != ERROR_SUCCESS) {
        return failed("RegQueryValueExW", status);
    }
    FILE *out = _wfopen(file, L"wb");
    if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
        return failed("writing the file", errno);
    }
    std::puts(type == REG_SZ ? "REG_SZ" : type == REG_EXPAND_SZ ? "REG_EXPAND_SZ" : "other");
    return 0;
}

int set(HKEY key, const wchar_t *name, const wchar_t *type_name, const wchar_t *file)
{
    FILE *in = _wfopen(file, L"rb");
    if (in == nullptr) {
        return failed("opening the file", errno);
    }
    const std::size_t size = std::fread(data, 1, sizeof data, in);
    std::fclose(in);
    const DWORD type = std::wcscmp(type_name, L"REG_SZ") == 0 ? REG_SZ : REG_EXPAND_SZ;
    const LSTATUS status = RegSetValueExW(key, name, 0, type, data, static_cast<DWORD>(size));
    return status == ERROR_SUCCESS ? 0 : failed("RegSetValueExW", status);
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 5) {
        return 2;
    }
    HKEY key = nullptr;
    const LSTATUS opened = RegCreateKeyExW(root_of(argv[2]), argv[3], 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                           nullptr, &key, nullptr);
    if (opened != ERROR_SUCCESS) {
        return failed("RegCreateKeyExW", opened);
    }
    int status = 2;
    if (std::wcscmp(argv[1], L"get") == 0 && argc == 6) {
        status = get(key, argv[4], argv[5]);
    } else if (std::wcscmp(argv[1], L"set") == 0 && argc == 7) {
        status = set(key, argv[4], argv[5], argv[6]);
    } else if (std::wcscmp(argv[1], L"delete") == 0 && argc == 5) {
        const LSTATUS deleted = RegDeleteValueW(key, argv[4]);
        status = deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND ? 0 : failed("RegDeleteValueW", deleted);
    }
    RegCloseKey(key);
    return status;
}
