// Which folder an install's registration under Apps names. Every release
// but the first writes InstallLocation; the first, made with CPack's own
// installer, wrote none, and its folder is the one its UninstallString's
// program stands in.
#pragma once

#include <cstddef>

enum class registered_by {
    install_location,  // this release's layout, and every one since the first
    uninstall_string,  // the first release's
    none,
};

// The folder, in full, into folder (capacity characters with the NUL), from
// the two values as the registry holds them ("" where a value is missing).
registered_by registered_folder(const wchar_t *install_location, const wchar_t *uninstall_string, wchar_t *folder,
                                std::size_t capacity);
