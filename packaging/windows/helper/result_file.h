// The helper's answers that are folders go into a file that the installer
// script reads: UTF-16LE, without a terminator, as NSIS reads it.
#pragma once

// Writes text into the file file_name; false when it could not.
bool write_result(const wchar_t *file_name, const wchar_t *text);
