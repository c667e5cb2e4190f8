// Who may change the folder of an install for all users, and the files in
// it that administrators start: the security the install gives that folder,
// and the test that no one else can change what such a security guards.
#pragma once

#include <windows.h>

// Program Files' own, less what only Windows' own installers need: owned
// by the administrators; SYSTEM and the administrators change it, users read
// and run it, for the folder and all it holds; nothing inherited from above.
extern const wchar_t all_users_folder_security[];

// What of it is set: the owner too, as an owner may always change the list,
// and the list protected from what the folder above would hand down.
constexpr SECURITY_INFORMATION all_users_folder_parts =
    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;

// Whether only the administrators, SYSTEM and TrustedInstaller can change
// what descriptor guards: its owner is one of them, and no entry allows
// anyone else to write, delete, or change the list or the owner, whether
// for the folder itself or for what it holds.
bool only_administrators_change(PSECURITY_DESCRIPTOR descriptor);
