// The access list of the folder of an install for all users.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "access_list.h"
#include "install_folder.h"
#include "install_target.h"
#include "path_text.h"
#include "system_folders_now.h"

helper_status secure_folder(const wchar_t *folder)
{
    static path_buffer full;
    if (full_folder_path(folder, full, path_capacity + 1) != folder_verdict::usable) {
        return failed;
    }
    if (!needs_own_access_list(full, system_folders_now())) {
        return nothing_to_do;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(all_users_folder_security, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return failed;
    }
    PSID owner = nullptr;
    BOOL owner_defaulted = FALSE;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    helper_status status = failed;
    // Whether it was there or made, by a user or by this install: the owner
    // set too, as an owner keeps the right to change any list.
    if (only_administrators_change(descriptor) && GetSecurityDescriptorOwner(descriptor, &owner, &owner_defaulted) &&
        GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) && present &&
        SetNamedSecurityInfoW(full, SE_FILE_OBJECT, all_users_folder_parts, owner, nullptr, list, nullptr) ==
            ERROR_SUCCESS) {
        status = done;
    }
    LocalFree(descriptor);
    return status;
}
