// What the Java process finds in its STARTUPINFO.
#pragma once

#include <windows.h>

#include "install_layout.h"

// Sets the flags, the title and the standard handles of startup for the Java
// process; the caller zeroes it and sets its size. The title is a copy of the
// application's identity in title, which must stay as it is until the process
// has been created, with STARTF_TITLEISAPPID: Windows gives the taskbar
// buttons of the Java process's windows that identity instead of the Java
// runtime's own, so the user pins the application. With redirected also
// STARTF_USESTDHANDLES: output and error the log, input standard_input (null
// when it is not inherited); without, all three null. Nothing of the
// launcher's own STARTUPINFO is passed on (a shortcut's name as the title, a
// shortcut key, the show command), since no other flag may join
// STARTF_TITLEISAPPID's use of the title. Never fails; calls nothing of the
// platform.
void describe_java_startup(STARTUPINFOW& startup, wchar_t (&title)[kAppUserModelIdCapacity],
                           HANDLE standard_input, HANDLE log, bool redirected);
