// Which folders longadd may be installed into. A folder is taken in one
// spelling only, its full path, so that what is registered is what the
// uninstaller finds and removes; and it must be a folder of its own, not a
// place that Windows or the user's profile is made of.
#pragma once

#include <cstddef>

// Each written with its number: the installer script reads them by name
// (helper_answers.cmake), as the helper's status plus folder_refused.
enum class folder_verdict {
    usable = 0,
    not_absolute = 1,   // no drive and root, or a device path (\\?\, \\.\)
    bad_character = 2,  // ';' would split PATH, '%' is expanded in it, '"' quotes in it
    drive_root = 3,     // C:\ or \\server\share
    windows = 4,        // the Windows folder, or anything in it
    program_files = 5,  // a Program Files folder itself
    profile_root = 6,   // the folder of the profiles, or one profile's own folder
    too_long = 7,       // a file's path in it would reach MAX_PATH, which programs and shortcuts cannot open
    unchecked = 8,      // a system folder it must be checked against could not be named
    in_a_profile = 9,   // for all users: inside a user's profile, which that user can rename away
};

// The longest name of a file an install puts into its folder, with the
// separator before it: "\Uninstall.exe".
constexpr std::size_t longest_file_name = 14;

// The system's own folders, each a full path without a trailing backslash;
// nullptr where Windows could not name one, and then no folder is taken.
struct system_folders {
    const wchar_t *windows;
    const wchar_t *program_files;
    const wchar_t *program_files_x86;
    const wchar_t *profiles;     // C:\Users
    const wchar_t *own_profile;  // C:\Users\NAME
};

// The full path of folder as Windows resolves it (GetFullPathNameW:
// slashes for backslashes, doubled separators, "." and "..", trailing dots
// and spaces), without a trailing backslash except at a drive's root, into
// full (capacity characters with the NUL). Returns not_absolute for a folder given without
// a drive and root, or whose full path does not fit; usable otherwise.
folder_verdict full_folder_path(const wchar_t *folder, wchar_t *full, std::size_t capacity);

// The length of the part of full that names a drive ("C:") or a share
// ("\\\\server\\share"); 0 when it names neither.
std::size_t folder_root_length(const wchar_t *full);

// Whether full (a result of full_folder_path) may hold an install: one
// whose files' paths stay under MAX_PATH, checked against every system
// folder.
folder_verdict check_install_folder(const wchar_t *full, const system_folders &system);

// Whether full (a result of full_folder_path) may hold an install for all
// users: what check_install_folder says, and never inside a user's profile,
// whose owner could rename a folder above it away and put another program
// in its place, which an administrator would then start.
folder_verdict check_folder_for_all_users(const wchar_t *full, const system_folders &system);

// Whether an install for all users into full (a usable folder) must give
// the folder an access list of its own, like Program Files' (administrators
// and SYSTEM change it, users read and run it): everywhere but inside a
// Program Files folder, whose own list it inherits. Elsewhere, as in a
// folder made under C:\, every signed-in user could change the files,
// Uninstall.exe among them, which Apps runs with administrator rights.
bool needs_own_access_list(const wchar_t *full, const system_folders &system);
