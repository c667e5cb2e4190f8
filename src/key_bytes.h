// Where one key's bytes end, as a terminal sends them.
#pragma once

// Whether the count bytes so far hold one whole key, so that no more of its
// bytes are to be waited for: a character in UTF-8 (1 to 4 bytes), a CSI
// (ESC [) or SS3 (ESC O) sequence with its parameters up to its final byte,
// the Linux console's ESC [ [ letter, or ESC followed by any of these (Alt
// with a key). A sequence broken off by a byte that cannot continue it is
// whole as it stands. ESC alone is not whole: only a pause tells the Esc key
// from the start of a sequence.
bool is_whole_key(const unsigned char *bytes, int count);
