// The folder an install goes into: which one the registration names, in
// full, whether a given folder may hold an install, and making it. Results
// that are folders go into a file, UTF-16LE without a terminator, which the
// installer script reads.
#pragma once

#include "helper_status.h"

// The folder that the registration under Apps of scope ("machine" or
// "user") names, into result_file: done for the layout of every release
// since the first, first_release for the first release's, nothing_to_do
// for none.
int find_registered_folder(const wchar_t *scope, const wchar_t *result_file);

// The folder's full path into result_file, done; or folder_refused plus the
// folder_verdict when it is no folder to install into.
// For all users, the folder must also be one check_folder_for_all_users
// takes.
int check_folder(const wchar_t *folder, const wchar_t *result_file, bool for_all_users);

// Makes folder (a full path) with every missing level, and proves that a
// file can be written there: done when it made the folder, nothing_to_do
// when it was there already, failed (with nothing left of what it made)
// otherwise.
helper_status make_folder(const wchar_t *folder);

// For an install for all users: gives folder (a full path, made) an access
// list like Program Files' and the administrators for its owner
// (access_list.h) where needs_own_access_list says so, replacing what it
// inherited and whoever made it: done when set, nothing_to_do when not
// needed, failed when it could not be set.
helper_status secure_folder(const wchar_t *folder);

// Removes each private folder of an elevated run ("longadd setup N") in
// program_files that a run killed before its end left, and that holds only
// what such a folder holds (setup_folders.h); never own (this run's) nor
// running (the folder this run's program runs from). done when it removed
// one, nothing_to_do otherwise.
helper_status remove_stale_setup_folders(const wchar_t *program_files, const wchar_t *own, const wchar_t *running);
