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

// The same for the first string of any name key (ProductVersion, ...).
bool version_string(const unsigned char *block, std::size_t size, const wchar_t *key, const wchar_t **name,
                    std::size_t *length);

// How a file of the install's is known for longadd's when nothing else says
// so: its programs carry longadd's version information, its texts are the
// bytes a release shipped; a file of another name is never longadd's.
enum class mark { version_information, shipped_bytes, none };

// The mark that tells longadd's file of this name (longadd.exe,
// Uninstall.exe, README.txt, LICENSE.txt, in any case) from another's.
mark ownership_mark(const wchar_t *name);
