// The installer's reading of ProductName from a version block that any
// file may carry, well-formed or not.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "version_info.h"

namespace {

using bytes = std::vector<unsigned char>;

void pad(bytes &out)
{
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

void put_word(bytes &out, std::size_t at, std::size_t value)
{
    const auto word = static_cast<std::uint16_t>(value);
    std::memcpy(&out[at], &word, sizeof word);
}

void put_text(bytes &out, const std::u16string &text)
{
    for (const char16_t character : text) {
        out.push_back(static_cast<unsigned char>(character & 0xff));
        out.push_back(static_cast<unsigned char>(character >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

// One node as a resource compiler writes it: length, value length, type,
// key, padding, value, padding, children.
bytes node(const std::u16string &key, const std::u16string *text, const std::vector<bytes> &children = {})
{
    bytes out(6, 0);
    put_text(out, key);
    pad(out);
    if (text != nullptr) {
        put_text(out, *text);
        put_word(out, 2, text->size() + 1);
        put_word(out, 4, 1);
    }
    for (const bytes &child : children) {
        pad(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    put_word(out, 0, out.size());
    return out;
}

bytes version_block(const std::u16string &product_name, const std::u16string &string_key = u"ProductName")
{
    const std::u16string company = u"The longadd developers";
    return node(u"VS_VERSION_INFO", nullptr,
                {node(u"VarFileInfo", nullptr),
                 node(u"StringFileInfo", nullptr,
                      {node(u"040904b0", nullptr,
                            {node(u"CompanyName", &company), node(string_key, &product_name)})})});
}

// What version_product_name finds, or "(none)".
std::u16string product_name(const bytes &block, std::size_t size)
{
    // In memory as a resource is: aligned for its 16-bit characters.
    std::vector<std::uint32_t> aligned((block.size() + 3) / 4 + 1, 0);
    std::memcpy(aligned.data(), block.data(), block.size());
    const wchar_t *name = nullptr;
    std::size_t length = 0;
    if (!version_product_name(reinterpret_cast<const unsigned char *>(aligned.data()), size, &name, &length)) {
        return u"(none)";
    }
    return std::u16string(reinterpret_cast<const char16_t *>(name), length);
}

TEST(VersionInfo, FindsTheProductNameOfAnyStringTable)
{
    EXPECT_EQ(product_name(version_block(u"longadd"), version_block(u"longadd").size()), u"longadd");
    EXPECT_EQ(product_name(version_block(u"longadd2"), version_block(u"longadd2").size()), u"longadd2");
    EXPECT_EQ(product_name(version_block(u""), version_block(u"").size()), u"");
    EXPECT_EQ(product_name(version_block(u"longadd", u"ProductNames"), version_block(u"longadd").size() + 4),
              u"(none)");
}

TEST(VersionInfo, ADamagedBlockNamesNothingAndIsNotReadPastItsEnd)
{
    const bytes good = version_block(u"longadd");
    struct damage {
        const char *what;
        std::size_t offset;  // the 16-bit length, value length or key changed
        std::size_t value;
        std::size_t size;    // the size handed over
    };
    // Offsets in the block above: the root's length at 0, its value length
    // at 2 and its key at 6; its first child, VarFileInfo, starts at 40.
    const damage rows[] = {
        {"no block", 0, good.size(), 0},
        {"cut short", 0, good.size(), good.size() - 2},
        {"the root longer than the block", 0, good.size() + 64, good.size()},
        {"the root shorter than its header", 0, 4, good.size()},
        {"a child longer than its parent", 40, 0xfff0, good.size()},
        {"a value longer than its node", 2, 0x7fff, good.size()},
        {"another key at the root", 6, 'W', good.size()},
    };
    for (const damage &row : rows) {
        bytes block = good;
        put_word(block, row.offset, row.value);
        EXPECT_EQ(product_name(block, row.size), u"(none)") << row.what;
    }
}

// Where a node with this key starts in the block.
std::size_t node_at(const bytes &block, const std::u16string &key)
{
    bytes text;
    put_text(text, key);
    const auto found = std::search(block.begin(), block.end(), text.begin(), text.end());
    EXPECT_NE(found, block.end());
    return static_cast<std::size_t>(found - block.begin()) - 6;
}

std::size_t word(const bytes &block, std::size_t at)
{
    return block[at] | (block[at + 1] << 8);
}

TEST(VersionInfo, TheFixedFileInfoAtTheRootIsCountedInBytes)
{
    // As windres writes it: a binary VS_FIXEDFILEINFO of 52 bytes before the children.
    const std::u16string name = u"longadd";
    bytes block = node(u"VS_VERSION_INFO", nullptr,
                       {node(u"StringFileInfo", nullptr, {node(u"040904b0", nullptr, {node(u"ProductName", &name)})})});
    bytes fixed(52, 0xbd);
    const std::size_t value_at = 6 + 32;  // the header and "VS_VERSION_INFO" with its NUL, aligned
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(value_at), fixed.begin(), fixed.end());
    put_word(block, 0, block.size());
    put_word(block, 2, fixed.size());
    EXPECT_EQ(product_name(block, block.size()), u"longadd");
}

TEST(VersionInfo, ANodeIsReadWithinItsOwnLengthAndItsParentsOnly)
{
    const bytes good = version_block(u"longadd");
    const std::size_t product = node_at(good, u"ProductName");
    const std::size_t string_file_info = node_at(good, u"StringFileInfo");
    struct damage {
        const char *what;
        std::size_t offset;
        std::size_t value;
        std::u16string expected;
    };
    const damage rows[] = {
        // Its length ends inside "ProductName": the key runs past its node.
        {"a key past its node", product, 6 + 8, u"(none)"},
        // Its length covers the key but not the padding before the value.
        {"a value offset past its node", product, 6 + 24, u"(none)"},
        {"a binary ProductName", product + 4, 0, u"(none)"},
        // Longer than what is left of the root, though the block handed over holds it.
        {"a child past its parent", string_file_info, word(good, string_file_info) + 8, u"(none)"},
    };
    for (const damage &row : rows) {
        bytes block = good;
        block.resize(good.size() + 64, 0);
        put_word(block, row.offset, row.value);
        EXPECT_EQ(product_name(block, block.size()), row.expected) << row.what;
    }
}

TEST(VersionInfo, AProductNameLongerThanItsNodeIsCutAtTheNode)
{
    // Its node ends right after "longadd", without the NUL, which another character takes.
    bytes block = version_block(u"longadd");
    const std::size_t product = node_at(block, u"ProductName");
    const std::size_t text_at = product + 32;  // the header and "ProductName" with its NUL, aligned
    put_word(block, product, 32 + 7 * 2);
    put_word(block, product + 2, 0x7fff);
    put_word(block, text_at + 7 * 2, 'X');
    EXPECT_EQ(product_name(block, block.size()), u"longadd");
}

TEST(VersionInfo, EachFileOfTheInstallIsKnownByItsOwnMark)
{
    const struct {
        const wchar_t *name;
        mark expected;
    } rows[] = {
        {L"longadd.exe", mark::version_information}, {L"UNINSTALL.EXE", mark::version_information},
        {L"README.txt", mark::shipped_bytes},        {L"license.TXT", mark::shipped_bytes},
        {L"NOTICES.txt", mark::shipped_bytes},
        {L"longadd.exe.bak", mark::none},            {L"README.md", mark::none},
        {L"notes.txt", mark::none},                  {L"", mark::none},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(static_cast<int>(ownership_mark(row.name)), static_cast<int>(row.expected))
            << std::wstring(row.name).c_str();
    }
}

}  // namespace
