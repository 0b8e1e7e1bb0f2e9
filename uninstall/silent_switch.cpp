#include "silent_switch.h"

bool is_silent_command_tail(const wchar_t* tail) {
  if (tail == nullptr) {
    return false;
  }
  // "/S" also catches "/SILENT" and "/Silent".
  return wcsstr(tail, L"/S") != nullptr || wcsstr(tail, L"/silent") != nullptr;
}
