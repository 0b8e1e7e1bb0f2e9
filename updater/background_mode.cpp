#include "background_mode.h"

#include <windows.h>

void enter_background_mode() {
  if (!SetPriorityClass(GetCurrentProcess(), PROCESS_MODE_BACKGROUND_BEGIN)) {
    SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
  }
}
