// What the installer and the uninstaller cannot do in NSIS strings, which
// hold 1,024 characters, or should not decide in NSIS script: edit a PATH
// of any length, one entry, keeping the value's type and every other
// character; tell longadd's own files from another program's; and take a
// folder to install into in one spelling, refusing those that are no
// folder of its own. They write it to their plug-ins' folder and run it
// as `install_helper COMMAND ARGUMENT...`, one command of the table below.
//
// It runs with the installer's rights: it is a Windows program, so that no
// console window flashes, and it loads only DLLs from System32 (see wmain).
// Its exit status says what happened (helper_status.h), and the installer
// reads it by name; an answer that is a folder goes into RESULT_FILE
// (result_file.h).

#include <cwchar>

#include <windows.h>

#include "file_marks.h"
#include "helper_status.h"
#include "install_target.h"
#include "path_edit.h"
#include "release_version.h"
#include "shortcut_target.h"

namespace {

struct command {
    const wchar_t *name;
    int arguments;                       // after the command's name
    int (*handler)(wchar_t **argument);  // given the first of them
};

const command commands[] = {
    // path-add machine|user FOLDER: the folder as one entry at the end of
    // that PATH, unless an entry names it already; made when it made the
    // PATH value, there being none.
    {L"path-add", 2, [](wchar_t **a) -> int { return edit_path(path_edit::add, a[0], a[1]); }},
    // path-remove machine|user FOLDER: the entry an add put there.
    {L"path-remove", 2, [](wchar_t **a) -> int { return edit_path(path_edit::remove, a[0], a[1]); }},
    // path-remove-made machine|user FOLDER: for a PATH value that path-add
    // made: once the folder's entry is off and nothing is left, the value
    // goes too, as it was not there before.
    {L"path-remove-made", 2, [](wchar_t **a) -> int { return edit_path(path_edit::remove_made, a[0], a[1]); }},
    // is-longadd FILE: whether its version information names it longadd's.
    {L"is-longadd", 1, [](wchar_t **a) -> int { return is_longadd(a[0]); }},
    // is-ours FILE SHIPPED_FOLDER: whether a file of the install's names is
    // longadd's, even where no registration or uninstaller says so: a
    // program by its version information, a text by being the same, byte
    // for byte, as the one in SHIPPED_FOLDER (the installer's own copy).
    {L"is-ours", 2, [](wchar_t **a) -> int { return is_ours(a[0], a[1]); }},
    // shortcut-leads-to SHORTCUT PROGRAM: whether a .lnk starts PROGRAM, so
    // that the install changes only a shortcut of its own.
    {L"shortcut-leads-to", 2, [](wchar_t **a) -> int { return shortcut_leads_to(a[0], a[1]); }},
    // registered-folder machine|user RESULT_FILE: the folder that the
    // scope's registration under Apps names, as folder writes it; done for
    // this release's layout, first_release for the first release's,
    // nothing_to_do for none.
    {L"registered-folder", 2, [](wchar_t **a) -> int { return find_registered_folder(a[0], a[1]); }},
    // folder FOLDER RESULT_FILE: the folder's full path, in its one
    // spelling, or folder_refused plus the folder_verdict.
    {L"folder", 2, [](wchar_t **a) -> int { return check_folder(a[0], a[1], false); }},
    // folder-for-all-users FOLDER RESULT_FILE: the same, for an install for
    // all users, which no folder inside a profile may hold.
    {L"folder-for-all-users", 2, [](wchar_t **a) -> int { return check_folder(a[0], a[1], true); }},
    // make-folder FOLDER: made with every level missing, a file written into
    // it and deleted again; when anything fails, what it made is taken away.
    {L"make-folder", 1, [](wchar_t **a) -> int { return make_folder(a[0]); }},
    // remove-stale-setup-folders PROGRAM_FILES OWN RUNNING: the private
    // folders of elevated runs killed before their end, but this run's.
    {L"remove-stale-setup-folders", 3, [](wchar_t **a) -> int { return remove_stale_setup_folders(a[0], a[1], a[2]); }},
    // secure-folder FOLDER: for all users, an access list like Program
    // Files' where the folder needs one (install_target.h).
    {L"secure-folder", 1, [](wchar_t **a) -> int { return secure_folder(a[0]); }},
    // version-order INSTALLED THIS: whether the release INSTALLED may be
    // updated or repaired by THIS one (done), or came after it
    // (installed_later); a version that is none says nothing (nothing_to_do).
    {L"version-order", 2, [](wchar_t **a) -> int { return release_order(a[0], a[1]); }},
    // file-version-order PROGRAM THIS: the same for the release whose
    // longadd.exe or Uninstall.exe PROGRAM is, by its version information.
    {L"file-version-order", 2, [](wchar_t **a) -> int { return installed_release_order(a[0], a[1]); }},
};

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    // DLLs loaded from here on come from System32 alone, never from the
    // folder the helper runs from. What it imports is on Windows' KnownDLLs
    // list, which is never searched for.
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return failed;
    }
    for (const command &each : commands) {
        if (argc == each.arguments + 2 && std::wcscmp(argv[1], each.name) == 0) {
            return each.handler(&argv[2]);
        }
    }
    return failed;
}
