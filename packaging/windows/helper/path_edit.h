// PATH edited in the registry, one entry at a time: the value read whole,
// changed by path_list and written back with its type and terminator.
#pragma once

#include "helper_status.h"

enum class path_edit {
    add,          // the folder as one entry at the end, unless an entry names it already
    remove,       // the entry an add put there
    remove_made,  // the same, and the value too once empty, when the add made it
};

// Edits PATH for scope ("machine" or "user").
helper_status edit_path(path_edit edit, const wchar_t *scope, const wchar_t *folder);
