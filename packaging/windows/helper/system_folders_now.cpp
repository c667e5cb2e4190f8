#include "system_folders_now.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

// A folder of Windows' own, as a full path, into buffer; nullptr where
// there is none.
const wchar_t *known_folder(REFKNOWNFOLDERID id, wchar_t (&buffer)[MAX_PATH + 1])
{
    wchar_t *path = nullptr;
    const wchar_t *found = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) &&
        full_folder_path(path, buffer, MAX_PATH + 1) == folder_verdict::usable) {
        found = buffer;
    }
    CoTaskMemFree(path);
    return found;
}

// The folders' texts; a plain struct filled by a plain function rather than
// a constructor, so that no guarded static brings the C++ runtime's locks
// into the helper.
struct named_system_folders {
    wchar_t windows[MAX_PATH + 1], program_files[MAX_PATH + 1], program_files_x86[MAX_PATH + 1], profiles[MAX_PATH + 1],
        own_profile[MAX_PATH + 1];
    system_folders folders;
    bool named;
};

named_system_folders named;

}  // namespace

const system_folders &system_folders_now()
{
    if (!named.named) {
        named.folders = {
            known_folder(FOLDERID_Windows, named.windows), known_folder(FOLDERID_ProgramFiles, named.program_files),
            known_folder(FOLDERID_ProgramFilesX86, named.program_files_x86),
            known_folder(FOLDERID_UserProfiles, named.profiles), known_folder(FOLDERID_Profile, named.own_profile)};
        named.named = true;
    }
    return named.folders;
}
