// What every part of the helper reads paths and names with: the longest
// path it takes, the one buffer type that holds it, and how Windows
// compares file names.
#pragma once

#include <cstddef>

// The longest value an environment variable holds, in characters: the
// longest PATH, and so the longest path the helper takes.
constexpr std::size_t path_capacity = 32767;

// A path or a PATH value of up to path_capacity characters, NUL-terminated.
using path_buffer = wchar_t[path_capacity + 1];

// A backslash, or the slash that Windows takes for one.
bool is_separator(wchar_t character);

// Whether the two are one name as Windows compares file names: ordinally,
// ignoring case.
bool same_name(const wchar_t *a, std::size_t a_length, const wchar_t *b, std::size_t b_length);
bool same_name(const wchar_t *a, const wchar_t *b);
