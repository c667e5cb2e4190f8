// Whether a shortcut (.lnk) starts a given program, so that the install
// changes only a shortcut of its own.
#pragma once

#include "helper_status.h"

// done when the shortcut's target, as stored, is program (as Windows spells
// them in full); nothing_to_do when it is another or cannot be read.
helper_status shortcut_leads_to(const wchar_t *shortcut, const wchar_t *program);
