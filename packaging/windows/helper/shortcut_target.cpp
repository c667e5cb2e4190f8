/*
 * Asks the shell's own link object for a shortcut's stored target and compares it with a program's
 * path. Both paths go through full_folder_path before same_name compares them, so one it does not
 * find usable never matches. The buffers are static, so calls must not overlap.
 */
#include "shortcut_target.h"

#include <windows.h>

#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "install_folder.h"
#include "path_text.h"

namespace {

// Whether two full paths name the same file, as Windows spells them.
bool same_path(const wchar_t *path, const wchar_t *other)
{
    static path_buffer full[2];
    return full_folder_path(path, full[0], path_capacity + 1) == folder_verdict::usable &&
           full_folder_path(other, full[1], path_capacity + 1) == folder_verdict::usable && same_name(full[0], full[1]);
}

}  // namespace

helper_status shortcut_leads_to(const wchar_t *shortcut, const wchar_t *program)
{
    static path_buffer target;
    bool leads = false;
    // An apartment already initialized the same way gives S_FALSE, a success that still needs its
    // CoUninitialize.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return failed;
    }
    IShellLinkW *link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void **>(&link)))) {
        IPersistFile *file = nullptr;
        // GetPath returns S_FALSE, also a success, when it has no path, hence the comparison with
        // S_OK.
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
            // The target as stored: the shortcut is read, never followed.
            leads = SUCCEEDED(file->Load(shortcut, STGM_READ)) &&
                    link->GetPath(target, path_capacity + 1, nullptr, SLGP_RAWPATH) == S_OK &&
                    same_path(target, program);
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return leads ? done : nothing_to_do;
}
