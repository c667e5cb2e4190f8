// Walks VS_VERSIONINFO: each node is a length, a value length, a type, a
// NUL-terminated key, then its value and its children, each aligned on four
// bytes. VS_VERSIONINFO holds StringFileInfo, which holds one string table
// per language, which hold the strings.

#include "version_info.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "path_text.h"

namespace {

struct node {
    const unsigned char *start;
    std::size_t length;        // the whole node, children included
    std::size_t value_length;  // in bytes for binary values, in characters for text
    bool text;
    const wchar_t *key;        // points into the block; NUL-terminated within the node
    std::size_t value_offset;  // from start, aligned
};

std::size_t aligned(std::size_t offset)
{
    return (offset + 3) & ~static_cast<std::size_t>(3);
}

std::uint16_t word_at(const unsigned char *bytes)
{
    std::uint16_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Reads the node at the start of room (room bytes long); false when it does
// not fit or its key is not terminated inside it.
bool read_node(const unsigned char *start, std::size_t room, node *out)
{
    const std::size_t header = 3 * sizeof(std::uint16_t);
    if (room < header + sizeof(wchar_t) || reinterpret_cast<std::uintptr_t>(start) % alignof(wchar_t) != 0) {
        return false;
    }
    const std::size_t length = word_at(start);
    if (length < header + sizeof(wchar_t) || length > room) {
        return false;
    }
    const wchar_t *key = reinterpret_cast<const wchar_t *>(start + header);
    const std::size_t key_room = (length - header) / sizeof(wchar_t);
    const wchar_t *end = std::wmemchr(key, L'\0', key_room);
    if (end == nullptr) {
        return false;
    }
    *out = {start,
            length,
            word_at(start + 2),
            word_at(start + 4) == 1,
            key,
            aligned(header + static_cast<std::size_t>(end - key + 1) * sizeof(wchar_t))};
    return out->value_offset <= length;
}

// Where the children of a node start, from its start: after its value. A
// value that runs past the node leaves no room for children.
std::size_t children_offset(const node &parent)
{
    const std::size_t value_bytes = parent.text ? parent.value_length * sizeof(wchar_t) : parent.value_length;
    return aligned(parent.value_offset + value_bytes);
}

// Calls visit(child) for each child of parent until it returns true; false
// when none did or a child is damaged.
template <typename Visit> bool any_child(const node &parent, Visit visit)
{
    std::size_t offset = children_offset(parent);
    while (offset < parent.length) {
        node child;
        if (!read_node(parent.start + offset, parent.length - offset, &child)) {
            return false;
        }
        if (visit(child)) {
            return true;
        }
        offset = aligned(offset + child.length);
    }
    return false;
}

}  // namespace

bool version_product_name(const unsigned char *block, std::size_t size, const wchar_t **name, std::size_t *length)
{
    return version_string(block, size, L"ProductName", name, length);
}

bool version_string(const unsigned char *block, std::size_t size, const wchar_t *key, const wchar_t **name,
                    std::size_t *length)
{
    node root;
    if (!read_node(block, size, &root) || std::wcscmp(root.key, L"VS_VERSION_INFO") != 0) {
        return false;
    }
    return any_child(root, [&](const node &info) {
        return std::wcscmp(info.key, L"StringFileInfo") == 0 && any_child(info, [&](const node &table) {
                   return any_child(table, [&](const node &string) {
                       if (!string.text || std::wcscmp(string.key, key) != 0) {
                           return false;
                       }
                       const std::size_t room = (string.length - string.value_offset) / sizeof(wchar_t);
                       const wchar_t *text = reinterpret_cast<const wchar_t *>(string.start + string.value_offset);
                       // The value length counts the terminator, where there is one.
                       std::size_t count = string.value_length < room ? string.value_length : room;
                       const wchar_t *terminator = std::wmemchr(text, L'\0', count);
                       if (terminator != nullptr) {
                           count = static_cast<std::size_t>(terminator - text);
                       }
                       *name = text;
                       *length = count;
                       return true;
                   });
               });
    });
}

mark ownership_mark(const wchar_t *name)
{
    const auto is = [name](const wchar_t *other) { return same_name(name, other); };
    if (is(L"longadd.exe") || is(L"Uninstall.exe")) {
        return mark::version_information;
    }
    if (is(L"README.txt") || is(L"LICENSE.txt") || is(L"NOTICES.txt")) {
        return mark::shipped_bytes;
    }
    return mark::none;
}
