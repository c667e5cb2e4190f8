// A PATH value as the registry holds it, edited one entry at a time so that
// every other character stays as it was: empty entries, a trailing ';' and
// unexpanded %VARIABLES% included.
#pragma once

#include <cstddef>

#include "path_text.h"

struct path_value {
    path_buffer text;
    std::size_t length;
};

// Whether entry names folder: the same, ignoring case, slashes for
// backslashes, one trailing separator on either, and the quotes around the
// entry.
bool same_folder(const wchar_t *entry, std::size_t entry_length, const wchar_t *folder, std::size_t folder_length);

// How an entry reads once Windows has expanded it: %VARIABLES% put in and an
// 8.3 name given its long form, into out (capacity characters with the
// NUL); false where it cannot say, and then the entry is taken as written.
using entry_reading = bool (*)(const wchar_t *entry, std::size_t entry_length, wchar_t *out, std::size_t capacity);

// Whether some entry of path names folder, as written or, with read given,
// as Windows reads it: read is asked only of an entry with a '%' or a '~'.
bool has_entry(const path_value &path, const wchar_t *folder, std::size_t folder_length, entry_reading read = nullptr);

// Appends folder as one entry, behind a ';' of its own (alone in an empty
// PATH), so that removing it gives back the value as it was. Returns false,
// path unchanged, when the value would grow past path_capacity.
bool append_entry(path_value &path, const wchar_t *folder, std::size_t folder_length);

// Removes the last entry naming folder, the one an append put there, with
// the ';' before it (after it, when it is the first entry). Returns false,
// path unchanged, when no entry names folder.
bool remove_entry(path_value &path, const wchar_t *folder, std::size_t folder_length);
