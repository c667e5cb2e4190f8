// Who may change the folder of an install for all users: the security the
// install gives it, and the test of a security's owner and entries.

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include <sddl.h>

#include "access_list.h"

namespace {

bool only_administrators_change(const wchar_t *text)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr)) {
        ADD_FAILURE() << "not a security descriptor";
        return false;
    }
    const bool only = ::only_administrators_change(descriptor);
    LocalFree(descriptor);
    return only;
}

TEST(AccessList, TheInstallsOwnSecurityLetsOnlyAdministratorsChangeTheFolder)
{
    EXPECT_TRUE(only_administrators_change(all_users_folder_security));
    // An owner keeps the right to change the list, whatever it says: it is set too.
    EXPECT_NE(all_users_folder_parts & OWNER_SECURITY_INFORMATION, 0u);
    EXPECT_NE(all_users_folder_parts & PROTECTED_DACL_SECURITY_INFORMATION, 0u);
}

TEST(AccessList, AnyoneElseWhoCanChangeItOrOwnsItIsFound)
{
    const struct {
        const wchar_t *security;
        bool only_administrators;
    } rows[] = {
        {L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", true},
        {L"O:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", true},
        // TrustedInstaller, which owns Windows' own folders.
        {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:P(A;OICI;FA;;;BA)", true},
        {L"O:BAD:P(A;OICI;FA;;;BA)(D;OICI;FA;;;BU)", true},  // a denying entry takes away
        {L"O:BAD:P", true},                                  // an empty list: only the owner
        // A user who made it owns it.
        {L"O:S-1-5-21-1-2-3-1001D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", false},
        {L"O:BA", false},  // no list: everyone may do everything
        {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)", false},
        {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;AU)", false},  // Modify for signed-in users
        {L"O:BAD:P(A;OICI;FA;;;BA)(A;;FW;;;WD)", false},
        {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;FW;;;BU)", false},  // on the files it holds only
        {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;GW;;;BU)", false},
        {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;WD;;;BU)", false},    // WRITE_DAC alone
        {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;FA;;;CO)", false},  // whoever makes a file there owns it
    };
    for (const auto &row : rows) {
        EXPECT_EQ(only_administrators_change(row.security), row.only_administrators)
            << std::wstring(row.security).c_str();
    }
}

}  // namespace
