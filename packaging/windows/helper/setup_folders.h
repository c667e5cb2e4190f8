// The private folders that the installer's and the uninstaller's elevated
// runs keep in Program Files ("longadd setup 1", "longadd setup 2", ...):
// which folder is one, and what one holds, so that a run that was killed
// leaves nothing for good: the next elevated run removes such a folder,
// and only one that holds nothing else.
#pragma once

// Whether name (a folder's own name, no path) is one such folder's name:
// "longadd setup " and a number.
bool is_setup_folder_name(const wchar_t *name);

// Whether an entry found in such a folder, at relative (its path inside
// the folder: "System.dll", "shipped\README.txt"), is one that a run puts
// there: the plug-ins, the helper and its answer, the uninstaller's copy,
// and this release's texts in shipped.
bool is_setup_entry(const wchar_t *relative, bool is_folder);
