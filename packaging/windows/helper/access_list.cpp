#include "access_list.h"

#include <sddl.h>

const wchar_t all_users_folder_security[] = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

namespace {

bool is_administrative(PSID sid)
{
    if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) {
        return true;
    }
    // NT SERVICE\TrustedInstaller, which owns Windows' own folders.
    PSID trusted_installer = nullptr;
    if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                                &trusted_installer)) {
        return false;
    }
    const bool same = EqualSid(sid, trusted_installer) != FALSE;
    LocalFree(trusted_installer);
    return same;
}

// Every right that changes a file or folder, its list or its owner, the
// generic ones included.
constexpr ACCESS_MASK changing_rights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                        FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                        GENERIC_ALL | MAXIMUM_ALLOWED;

}  // namespace

bool only_administrators_change(PSECURITY_DESCRIPTOR descriptor)
{
    PSID owner = nullptr;
    BOOL owner_defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &owner_defaulted) || owner == nullptr ||
        !is_administrative(owner)) {
        return false;
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    // No list at all lets everyone do everything.
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || list == nullptr) {
        return false;
    }
    for (DWORD index = 0; index < list->AceCount; ++index) {
        void *entry = nullptr;
        if (!GetAce(list, index, &entry)) {
            return false;
        }
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            continue;  // takes rights away
        }
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            return false;  // an entry this test cannot read may allow anything
        }
        const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(entry);
        PSID trustee = const_cast<DWORD *>(&allowed->SidStart);
        if ((allowed->Mask & changing_rights) != 0 && !is_administrative(trustee)) {
            return false;
        }
    }
    return true;
}
