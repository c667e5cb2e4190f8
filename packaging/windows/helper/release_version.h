// Which of two releases of longadd came first, from the versions their
// registrations and installers give ("1.0.0", "2.10.3"), so that an
// installer updates an earlier release and never replaces a later one.
#pragma once

#include "helper_status.h"

enum class version_order {
    earlier,    // version came before other
    same,       // the same release: a repair
    later,      // version came after other
    malformed,  // either is no version: nothing can be said
};

// A version is one to four decimal parts of up to five digits, each at most
// 65,535 (as Windows' version fields hold them), between dots; a part left
// out counts as 0, so that "1.2" is "1.2.0".
version_order compare_versions(const wchar_t *version, const wchar_t *other);

// What the installer is told of the release installed and this one: done
// when this one may update or repair it (it came before, or is the same),
// installed_later when it came after, nothing_to_do when either is no
// version.
helper_status release_order(const wchar_t *installed, const wchar_t *this_version);
