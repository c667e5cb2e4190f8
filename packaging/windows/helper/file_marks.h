// Whether a file is longadd's: by its version information, or, for one of
// the install's names, by its mark (version_info.h), even where no
// registration or uninstaller says so.
#pragma once

#include "helper_status.h"

// Whether the file's version information names it longadd's: done or
// nothing_to_do. The file is mapped as data, never run.
helper_status is_longadd(const wchar_t *file);

// Whether the file, of one of the install's names, is longadd's: a program
// by its version information, a text as text_marks.h tells it, against the
// one of its name in shipped_folder (the installer's own copy) and with the
// longadd.exe beside it.
helper_status is_ours(const wchar_t *file, const wchar_t *shipped_folder);

// Whether the release whose program file is, by its version information,
// came after this_version: installed_later; done when it came before or is
// the same; nothing_to_do when file is no program of longadd's or says no
// version. So a later release is known where no registration names it.
helper_status installed_release_order(const wchar_t *file, const wchar_t *this_version);
