#include "key_bytes.h"

namespace {

constexpr unsigned char escape = 0x1b;

// The rest of a CSI or SS3 sequence: parameter and intermediate bytes (0x20
// to 0x3F), then one final byte (0x40 to 0x7E).
bool is_whole_sequence(const unsigned char *rest, int count)
{
    for (int i = 0; i < count; ++i) {
        if (rest[i] < 0x20 || rest[i] > 0x3f) {
            return true;  // the final byte, or one that cannot go on
        }
    }
    return false;
}

// How many bytes the UTF-8 character led by this byte takes; 1 for ASCII and
// for a byte that cannot lead one.
int utf8_length(unsigned char lead)
{
    if ((lead & 0xe0) == 0xc0) {
        return 2;
    }
    if ((lead & 0xf0) == 0xe0) {
        return 3;
    }
    if ((lead & 0xf8) == 0xf0) {
        return 4;
    }
    return 1;
}

bool is_whole_character(const unsigned char *bytes, int count)
{
    const int length = utf8_length(bytes[0]);
    for (int i = 1; i < count && i < length; ++i) {
        if ((bytes[i] & 0xc0) != 0x80) {
            return true;  // broken off by the start of something else
        }
    }
    return count >= length;
}

}  // namespace

bool is_whole_key(const unsigned char *bytes, int count)
{
    if (count < 1) {
        return false;
    }
    if (bytes[0] != escape) {
        return is_whole_character(bytes, count);
    }
    if (count < 2) {
        return false;
    }
    if (bytes[1] == '[') {
        if (count >= 3 && bytes[2] == '[') {
            return count >= 4;  // the Linux console's F1 to F5
        }
        return is_whole_sequence(bytes + 2, count - 2);
    }
    if (bytes[1] == 'O') {
        return is_whole_sequence(bytes + 2, count - 2);
    }
    return is_whole_key(bytes + 1, count - 1);  // Alt with a key
}
