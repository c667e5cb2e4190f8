// How README.txt, LICENSE.txt and NOTICES.txt are known for longadd's when no
// registration says so: by the bytes this release ships, or as an earlier
// release wrote them. Decided on the bytes alone; the helper reads the files.
#pragma once

#include <cstddef>

struct text_bytes {
    const unsigned char *bytes;
    std::size_t size;
};

// Whether text, a file named name (README.txt, LICENSE.txt or NOTICES.txt,
// in any case), is longadd's: the same bytes as shipped, this release's own;
// or, where the folder's longadd.exe is longadd's (program_is_longadds), an
// earlier release's: README.txt and NOTICES.txt under their heading
// "longadd VERSION" and a line of '=', LICENSE.txt the same as shipped but
// for its years. A file of any other name is not.
bool is_longadds_text(const wchar_t *name, text_bytes text, text_bytes shipped, bool program_is_longadds);
