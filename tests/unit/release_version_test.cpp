// Which of two releases came first, and which strings are no version.

#include <string>

#include <gtest/gtest.h>

#include "release_version.h"

namespace {

// Checks compare_versions by its result alone: the order of well-formed versions, the equality of
// different spellings of one version, and malformed for a bad string on either side. Each test
// runs its own table and shares nothing with the others.
TEST(ReleaseVersion, EachReleaseComesAfterTheOnesBeforeIt)
{
    // Each before the next: a number compared as a number, not as text.
    const wchar_t *in_order[] = {L"0.9.9", L"1.0.0", L"1.0.1", L"1.0.10", L"1.1.0", L"2.0.0", L"10.0.0", L"65535.0.0"};
    const std::size_t count = sizeof in_order / sizeof in_order[0];
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) {
            // The expected order comes from the positions alone, so a new entry must go in at its
            // ascending place. "2.0.0" at 5 against "10.0.0" at 6 must be earlier, though as text
            // it would sort later.
            const version_order expected =
                i < j ? version_order::earlier : i == j ? version_order::same : version_order::later;
            EXPECT_EQ(static_cast<int>(compare_versions(in_order[i], in_order[j])), static_cast<int>(expected))
                << std::wstring(in_order[i]).c_str() << " against " << std::wstring(in_order[j]).c_str();
        }
    }
}

TEST(ReleaseVersion, PartsLeftOutCountAsNoughtAndLeadingNoughtsAsNothing)
{
    const struct {
        const wchar_t *version;
        const wchar_t *other;
        version_order expected;
    } rows[] = {
        {L"1.2", L"1.2.0", version_order::same},
        {L"1", L"1.0.0.0", version_order::same},
        {L"01.002.0003", L"1.2.3", version_order::same},
        {L"1.2.0.1", L"1.2", version_order::later},
        {L"1.9", L"1.10.0", version_order::earlier},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(static_cast<int>(compare_versions(row.version, row.other)), static_cast<int>(row.expected))
            << std::wstring(row.version).c_str() << " against " << std::wstring(row.other).c_str();
    }
}

TEST(ReleaseVersion, AMalformedStringIsNoVersionOnEitherSide)
{
    // Some entries sit just past what the other tests accept: 65536 after 65535, five parts after
    // four.
    const wchar_t *malformed[] = {
        L"",        L".",          L"1.",         L".1",         L"1..0",       L"1.0.0.0.0", L"1.0.0-rc1",
        L"v1.0.0",  L" 1.0.0",     L"1.0.0 ",     L"1,0,0",      L"1.-1.0",     L"+1.0.0",    L"65536.0.0",
        L"1.0.99999", L"1.0.000001", L"\x0661.0.0",  // Arabic-Indic one: a digit, but not an ASCII one
    };
    for (const wchar_t *text : malformed) {
        // The other side is well-formed, so only the text under test can make the result
        // malformed.
        EXPECT_EQ(static_cast<int>(compare_versions(text, L"1.0.0")), static_cast<int>(version_order::malformed))
            << std::wstring(text).c_str();
        EXPECT_EQ(static_cast<int>(compare_versions(L"1.0.0", text)), static_cast<int>(version_order::malformed))
            << std::wstring(text).c_str();
    }
}

}  // namespace
