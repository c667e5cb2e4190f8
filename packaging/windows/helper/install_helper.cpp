// What the installer and the uninstaller cannot do in NSIS strings, which
// hold 1,024 characters, or should not decide in NSIS script: edit a PATH
// of any length, one entry, keeping the value's type and every other
// character; tell longadd's own files from another program's; and take a
// folder to install into in one spelling, refusing those that are no
// folder of its own. They write it to their temporary folder and run it:
//
//   install_helper path-add machine|user FOLDER
//   install_helper path-remove machine|user FOLDER
//   install_helper path-remove-made machine|user FOLDER
//   install_helper is-longadd FILE
//   install_helper is-ours FILE SHIPPED_FOLDER
//   install_helper shortcut-leads-to SHORTCUT PROGRAM
//   install_helper registered-folder machine|user RESULT_FILE
//   install_helper folder FOLDER RESULT_FILE
//   install_helper make-folder FOLDER
//   install_helper version-order INSTALLED THIS
//   install_helper secure-folder FOLDER
//
// path-remove-made is for a PATH value that path-add made (status 5): once
// the folder's entry is off and nothing is left, the value goes too, as it
// was not there before.
//
// is-ours tells whether a file of the install's names is longadd's, even
// where no registration or uninstaller says so: a program by its version
// information, a text by being the same, byte for byte, as the one in
// SHIPPED_FOLDER (the installer's own copy).
//
// shortcut-leads-to tells whether a shortcut (.lnk) starts PROGRAM, so that
// the install changes only a shortcut of its own.
//
// registered-folder writes the folder that the scope's registration under
// Apps names into RESULT_FILE, as folder does, with done for this release's
// layout, first_release for the first release's, nothing_to_do for none.
//
// folder writes the folder's full path into RESULT_FILE (UTF-16LE, no
// terminator), or exits with folder_refused plus the reason
// (folder_verdict). make-folder makes the folder with every level missing
// and writes a file into it and deletes it again; when anything fails it
// takes away what it made.
//
// secure-folder gives the folder of an install for all users an access
// list like Program Files' where it needs one (install_target.h).
//
// version-order says whether the release INSTALLED may be updated or
// repaired by THIS one (done), or came after it (installed_later); a
// version that is none says nothing (nothing_to_do).
//
// It runs with the installer's rights, from a folder in the user's TEMP: it
// is a Windows program, so that no console window flashes, and it loads
// only DLLs from System32 (see wmain). Its exit status says what happened
// (see helper_status).

#include <cwchar>

#include <windows.h>

#include "file_marks.h"
#include "helper_status.h"
#include "install_target.h"
#include "path_edit.h"
#include "release_version.h"
#include "shortcut_target.h"

int wmain(int argc, wchar_t **argv)
{
    // DLLs loaded from here on come from System32 alone, never from the
    // folder the helper runs from, which the user may write to. What it
    // imports is on Windows' KnownDLLs list, which is never searched for.
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return failed;
    }
    if (argc == 4 && std::wcscmp(argv[1], L"path-add") == 0) {
        return edit_path(path_edit::add, argv[2], argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"path-remove") == 0) {
        return edit_path(path_edit::remove, argv[2], argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"path-remove-made") == 0) {
        return edit_path(path_edit::remove_made, argv[2], argv[3]);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"is-longadd") == 0) {
        return is_longadd(argv[2]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"is-ours") == 0) {
        return is_ours(argv[2], argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"shortcut-leads-to") == 0) {
        return shortcut_leads_to(argv[2], argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"registered-folder") == 0) {
        return find_registered_folder(argv[2], argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"folder") == 0) {
        return check_folder(argv[2], argv[3]);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"make-folder") == 0) {
        return make_folder(argv[2]);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"secure-folder") == 0) {
        return secure_folder(argv[2]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"version-order") == 0) {
        switch (compare_versions(argv[2], argv[3])) {
        case version_order::earlier:
        case version_order::same:
            return done;
        case version_order::later:
            return installed_later;
        case version_order::malformed:
            break;
        }
        return nothing_to_do;
    }
    return failed;
}
