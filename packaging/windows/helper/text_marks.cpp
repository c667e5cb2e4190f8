/*
 * Decides from a file's name and bytes whether it is one of longadd's texts. An exact match with
 * the shipped bytes is enough by itself. Otherwise the caller must vouch for the program beside
 * it, and then the name picks the looser test: a release heading, or equality apart from years.
 */
#include "text_marks.h"

#include <cstring>

#include "path_text.h"
#include "release_version.h"

namespace {

bool is_digit(unsigned char byte)
{
    return byte >= '0' && byte <= '9';
}

// "longadd 1.0.0\r\n====": the heading every release's README.txt and
// NOTICES.txt open with.
bool has_release_heading(text_bytes text)
{
    static const char opening[] = "longadd ";
    const std::size_t opening_length = sizeof opening - 1;
    if (text.size < opening_length || std::memcmp(text.bytes, opening, opening_length) != 0) {
        return false;
    }
    wchar_t version[24];
    std::size_t length = 0;
    std::size_t at = opening_length;
    while (at < text.size && text.bytes[at] != '\r' && text.bytes[at] != '\n') {
        // One place stays free for the NUL; the other 23 just hold the longest version,
        // "65535.65535.65535.65535".
        if (length + 1 == sizeof version / sizeof version[0]) {
            return false;
        }
        version[length++] = static_cast<wchar_t>(text.bytes[at++]);
    }
    version[length] = L'\0';
    // Compared with itself, a version is the same unless it is malformed, so this checks only its
    // form.
    if (compare_versions(version, version) != version_order::same) {
        return false;
    }
    if (at + 1 < text.size && text.bytes[at] == '\r' && text.bytes[at + 1] == '\n') {
        at += 2;
    } else if (at < text.size && text.bytes[at] == '\n') {
        at += 1;
    } else {
        return false;
    }
    return at < text.size && text.bytes[at] == '=';
}

// The same bytes, but that a run of four digits (a year) in one may stand
// where the other has another.
bool same_but_for_years(text_bytes text, text_bytes shipped)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < text.size && j < shipped.size) {
        const bool year_here = i + 4 <= text.size && j + 4 <= shipped.size;
        // A run counts only from its first digit. Looking back in text is enough, as the bytes
        // before i and j either matched or ended a year in both.
        if (year_here && (i == 0 || !is_digit(text.bytes[i - 1])) && is_digit(text.bytes[i]) &&
            is_digit(shipped.bytes[j])) {
            std::size_t a = 0;
            std::size_t b = 0;
            while (i + a < text.size && is_digit(text.bytes[i + a])) {
                ++a;
            }
            while (j + b < shipped.size && is_digit(shipped.bytes[j + b])) {
                ++b;
            }
            // "2023" against "2025" is skipped whole; "2023" against "20235" goes on byte by byte
            // and fails at the extra digit.
            if (a == 4 && b == 4) {
                i += 4;
                j += 4;
                continue;
            }
        }
        if (text.bytes[i] != shipped.bytes[j]) {
            return false;
        }
        ++i;
        ++j;
    }
    return i == text.size && j == shipped.size;
}

}  // namespace

bool is_longadds_text(const wchar_t *name, text_bytes text, text_bytes shipped, bool program_is_longadds)
{
    const bool headed = same_name(name, L"README.txt") || same_name(name, L"NOTICES.txt");
    if (!headed && !same_name(name, L"LICENSE.txt")) {
        return false;
    }
    // The size test keeps memcmp from being called for empty texts, whose pointers may be null.
    if (text.size == shipped.size && (text.size == 0 || std::memcmp(text.bytes, shipped.bytes, text.size) == 0)) {
        return true;
    }
    if (!program_is_longadds) {
        return false;
    }
    return headed ? has_release_heading(text) : same_but_for_years(text, shipped);
}
