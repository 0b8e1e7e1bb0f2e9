// The updater runs beside the application the user is working with: it must
// never be the reason the machine feels slower.
#pragma once

// Lowers this process's CPU, I/O and memory priority to the background
// level Windows keeps for such work; where that mode is unavailable, the
// CPU priority alone to idle. Failures are silent: the updater then runs at
// the priority it was started with (the launcher starts it at idle).
void enter_background_mode();
