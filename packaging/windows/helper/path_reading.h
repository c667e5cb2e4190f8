// A PATH entry as Windows reads it, for has_entry (path_list.h): so that the
// folder is found there however the entry spells it.
#pragma once

#include <cstddef>

// The entry with its %VARIABLES% from this process's environment and, where
// it exists, in its long form, never an 8.3 name, into out (capacity
// characters with the NUL); false where it cannot say. An entry_reading.
bool windows_reading(const wchar_t *entry, std::size_t entry_length, wchar_t *out, std::size_t capacity);
