#include "updater_mutex.h"

HANDLE take_named_mutex(const wchar_t* name, unsigned long wait_ms) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) {
    return nullptr;
  }
  const DWORD waited = WaitForSingleObject(mutex, wait_ms);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return nullptr;
  }
  return mutex;
}

void give_back_mutex(HANDLE mutex) {
  if (mutex == nullptr) {
    return;
  }
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}
