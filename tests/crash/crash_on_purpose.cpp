// Reads from an address no program owns, as a program with a bad pointer
// would: shows that a crash under the test prefix ends at once and says which
// program it was.
#include <windows.h>
#include <stdint.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Through a volatile number, so the compiler cannot see the address.
  volatile uintptr_t nowhere = 0x146;
  return *reinterpret_cast<const volatile char*>(nowhere);
}
