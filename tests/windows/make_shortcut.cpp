// Makes a shortcut (.lnk) that starts a program, with Windows' own calls,
// as the installer of an earlier release made its own: for the installer
// test's fixtures.
//
//   make_shortcut SHORTCUT PROGRAM

#include <cstdio>

#include <windows.h>

#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3) {
        std::fputs("usage: make_shortcut SHORTCUT PROGRAM\n", stderr);
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    HRESULT result = E_FAIL;
    IShellLinkW *link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void **>(&link)))) {
        IPersistFile *file = nullptr;
        if (SUCCEEDED(link->SetPath(argv[2])) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
            result = file->Save(argv[1], TRUE);
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    if (FAILED(result)) {
        std::fprintf(stderr, "make_shortcut: failed (%08lx)\n", static_cast<unsigned long>(result));
        return 1;
    }
    return 0;
}
