// Stages and commits a registration under a key of the caller's, as Setup
// does, so that a test can have it end at each kill point in turn.
//   registration_writer.exe PARENT NAME INSTALL_DIRECTORY VERSION [MOVED_FROM]
// PARENT is a path under HKEY_CURRENT_USER. Exit code: 0 written, 1 wrong
// arguments or the values do not compose, 2 the stage failed, 3 the commit
// failed; 9 at the kill point VELMARROW_SETUP_KILL_AT names.
#include <windows.h>
#include <stdlib.h>

#include "registration.h"
#include "registration_writer_inputs.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  RegistrationValues values;
  if (__argc < 5 || __argc > 6) {
    return 1;
  }
  const RegistrationKeyNames names = {__wargv[1], __wargv[2]};
  const RegistrationInputs inputs =
      registration_writer_inputs(__wargv[3], __wargv[4], __argc == 6 ? __wargv[5] : L"");
  if (!compose_registration_values(inputs, values)) {
    return 1;
  }
  if (!open_staging_journal(names, __wargv[3]).ok || !stage_registration(names, values).ok) {
    return 2;
  }
  return commit_staged_registration(names).ok ? 0 : 3;
}
