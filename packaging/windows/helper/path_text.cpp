#include "path_text.h"

#include <cwchar>

#include <windows.h>

bool is_separator(wchar_t character)
{
    return character == L'\\' || character == L'/';
}

bool same_name(const wchar_t *a, std::size_t a_length, const wchar_t *b, std::size_t b_length)
{
    return a_length == b_length &&
           CompareStringOrdinal(a, static_cast<int>(a_length), b, static_cast<int>(b_length), TRUE) == CSTR_EQUAL;
}

bool same_name(const wchar_t *a, const wchar_t *b)
{
    return same_name(a, std::wcslen(a), b, std::wcslen(b));
}
