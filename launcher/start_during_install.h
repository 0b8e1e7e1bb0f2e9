// A start of the application while the updater installs a release. Only a
// build with update parameters has an updater; without them no start is
// ever held back.
//
// How the two sides take turns over the start-after-install file, so that
// one start gives exactly one running application: this side writes the
// tail and then looks at the installing mutex again; still held, it ends
// and the updater starts the application; free, it takes the file back and
// starts itself when the delete succeeds. The updater, for its part,
// releases the mutex before it looks for the file, and takes it by opening
// it with DELETE_ON_CLOSE and no sharing, so that a delete from here meanwhile
// fails as in use and is never a second start. A file the updater cannot
// open because it is being written is this side's to start.
#pragma once

// True when this start is left to the install in progress: the launcher
// then ends with 0, and the updater starts the application with this
// start's command tail once its setup has ended. False, and the launcher
// starts as usual, when no install is running (nor any updater to run one),
// when the start took its tail back before the updater saw it, and after
// waiting up to 10 minutes for an install that the tail could not be left
// to (no state folder, the file could not be written whole): the install's
// end, or that bound, then lets the start go on.
bool start_is_left_to_install();
