// The Start Menu shortcut, with the application's identity on the taskbar
// (System.AppUserModel.ID): velmarrow.exe starts the Java runtime with the
// same identity, so the taskbar groups the application's windows under this
// shortcut, and a pin starts velmarrow.exe rather than the Java runtime.
#pragma once

#include "install_layout.h"

struct ShortcutInputs {
  const wchar_t* install_directory;
  // As the shell takes an icon location: a file and the index of an icon in
  // it. An empty or null path leaves the icon to the shell (the target's).
  const wchar_t* icon_path;
  int icon_index;
};

// HRESULTs of one write.
struct ShortcutResult {
  // Whether the shortcut is in place, whole.
  long written;
  // Whether it carries the taskbar identity. A failure here does not fail
  // written: the shortcut starts the application as well without it, and the
  // taskbar then merely groups the windows under the Java runtime. When the
  // write fails before the identity is set, this holds that failure too.
  long identity;
};

// The shortcut's path: kShortcutPathFormat with the value of APPDATA, or the
// shell's Roaming folder when APPDATA is unset or empty. Returns the failure
// of the shell's lookup, or HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)
// when APPDATA or the path takes 260 characters or more; out is then empty.
long compose_start_menu_shortcut_path(PathBuffer& out);

// Writes a shortcut at shortcut_path to velmarrow.exe in the install
// directory, which is also its working directory, with the icon location
// and the identity, all set before its one save. The save goes to
// shortcut_path + ".tmp", hidden, which then replaces the shortcut in one
// move: a kill leaves the earlier shortcut or the new one, never half of
// one (a kill between the move and the last step, which shows the file
// again, leaves it hidden until the next write). A leftover of such a kill
// is deleted first. A failure up to the move leaves the earlier shortcut
// untouched and deletes the temporary file; when only showing the moved file
// fails, the new shortcut is in place but hidden, and written holds that
// failure. Initialises COM on the calling thread for the write unless it is.
ShortcutResult write_shortcut(const wchar_t* shortcut_path, const ShortcutInputs& inputs);

// write_shortcut at compose_start_menu_shortcut_path; the folder must exist.
ShortcutResult write_start_menu_shortcut(const ShortcutInputs& inputs);
