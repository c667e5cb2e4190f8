// The system's own folders as Windows names them on this machine now, for
// the checks of install_folder.h.
#pragma once

#include "install_folder.h"

// Each named once, on the first call; nullptr where Windows names none.
const system_folders &system_folders_now();
