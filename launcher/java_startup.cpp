/*
 * Fills a STARTUPINFOW for the Java process from a private copy of the application's identity,
 * setting the standard handles only when redirected.
 */
#include "java_startup.h"

#include "bounded_text.h"

void describe_java_startup(STARTUPINFOW& startup, wchar_t (&title)[kAppUserModelIdCapacity],
                           HANDLE standard_input, HANDLE log, bool redirected) {
  // CreateProcessW takes the title as writable text, so never the constant itself.
  title[0] = L'\0';
  append_bounded(title, kAppUserModelIdCapacity - 1, kAppUserModelId);
  startup.lpTitle = title;
  // Assignment, not OR, so only the flags set here reach the child.
  startup.dwFlags = STARTF_TITLEISAPPID;
  startup.hStdInput = nullptr;
  startup.hStdOutput = nullptr;
  startup.hStdError = nullptr;
  if (redirected) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = standard_input;
    startup.hStdOutput = log;
    startup.hStdError = log;
  }
}
