// The access list of the folder of an install for all users.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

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
    // Program Files' own, less what only Windows' own installers need: SYSTEM
    // and the administrators change it, users read and run it, for the
    // folder and all it holds, and nothing is inherited from above.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &descriptor, nullptr)) {
        return failed;
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    helper_status status = failed;
    if (GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) && present &&
        SetNamedSecurityInfoW(full, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, list, nullptr) == ERROR_SUCCESS) {
        status = done;
    }
    LocalFree(descriptor);
    return status;
}
