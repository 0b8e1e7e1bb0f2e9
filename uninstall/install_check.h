// Whether the uninstaller runs from a real installation.
#pragma once

#include <wchar.h>

// True when install_directory has the install folder's name and holds an entry
// named velmarrow.exe. False when either fails or the launcher path does not
// compose (260 characters or more).
bool verify_install_directory(const wchar_t* install_directory);
