// The ProductName of a program's version information, found in the
// VS_VERSIONINFO block itself, so that the helper needs no version.dll
// (which Windows looks for beside the program before System32). The block
// comes from a file anybody may have put there: every length is checked
// against the block before it is followed.
#pragma once

#include <cstddef>

// Finds the first ProductName string of any string table in block, of size
// bytes. On success, *name points into block at its text, of *length
// characters without the terminator. Returns false for a block that is
// damaged or has no ProductName.
bool version_product_name(const unsigned char *block, std::size_t size, const wchar_t **name, std::size_t *length);
