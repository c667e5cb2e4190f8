/*
 * Turns dotted version texts into four numbers each and ranks them, the leftmost differing part
 * deciding. version_parts does the reading and refuses malformed text, compare_versions ranks two
 * results, and release_order translates the ranking into a helper status. Nothing is kept between
 * calls.
 */
#include "release_version.h"

namespace {

constexpr int most_parts = 4;

// The parts of text into parts, the ones left out 0; false when text is no
// version.
bool version_parts(const wchar_t *text, long (&parts)[most_parts])
{
    for (long &part : parts) {
        part = 0;
    }
    int count = 0;
    for (const wchar_t *at = text;; ++at) {
        // Reached again only after a dot, so "1.2.3.4." and "1.2.3.4.5" both stop here, before
        // parts is overrun.
        if (count == most_parts) {
            return false;
        }
        int digits = 0;
        long value = 0;
        while (*at >= L'0' && *at <= L'9') {
            // Five digits keep value at 99999 or less, which a 32-bit long holds; the check below
            // then refuses 65536 and up, and empty parts as in "1..2".
            if (++digits > 5) {
                return false;
            }
            value = value * 10 + (*at++ - L'0');
        }
        if (digits == 0 || value > 65535) {
            return false;
        }
        parts[count++] = value;
        if (*at == L'\0') {
            return true;
        }
        if (*at != L'.') {
            return false;
        }
    }
}

}  // namespace

version_order compare_versions(const wchar_t *version, const wchar_t *other)
{
    long mine[most_parts], theirs[most_parts];
    if (!version_parts(version, mine) || !version_parts(other, theirs)) {
        return version_order::malformed;
    }
    for (int i = 0; i < most_parts; ++i) {
        if (mine[i] != theirs[i]) {
            return mine[i] < theirs[i] ? version_order::earlier : version_order::later;
        }
    }
    return version_order::same;
}

helper_status release_order(const wchar_t *installed, const wchar_t *this_version)
{
    switch (compare_versions(installed, this_version)) {
    case version_order::earlier:
    case version_order::same:
        return done;
    case version_order::later:
        return installed_later;
    case version_order::malformed:
        break;
    }
    return nothing_to_do;
}
