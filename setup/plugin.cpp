// The NSIS plug-in: each exported function takes its arguments from the
// installer's stack, calls the engine and pushes its results back.
#include <windows.h>

#include <pluginapi.h>

#define NSIS_FUNCTION(name)                                                                       \
  extern "C" __declspec(dllexport) void name(HWND parent, int string_size, wchar_t* variables,  \
                                             stack_t** stacktop, extra_parameters* extra)

NSIS_FUNCTION(probe) {
  (void)parent;
  (void)extra;
  EXDLL_INIT();
  pushstring(L"engine");
}
