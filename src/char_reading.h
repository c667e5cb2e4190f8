// One character from a stream that only this program's one thread reads:
// without taking the stream's lock, where the C library has such a call
// (POSIX's getc_unlocked). On musl the lock is most of what a getc costs.
#pragma once

#include <stdio.h>

inline int next_char(FILE *in)
{
#ifdef _WIN32
    return getc(in);
#else
    return getc_unlocked(in);
#endif
}
