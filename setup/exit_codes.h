// How a run of Setup ends, as its exit code. The codes are stable: the README
// lists them, the winget manifest maps each to its meaning, and an interactive
// run ends with the same code as a silent one.
#pragma once

enum SetupExitCode : int {
  kExitInstalled = 0,
  // The user cancelled: on a page, or when asked to end the application.
  kExitCancelled = 1,
  // A file could not be written; NSIS's own failures end with 2 as well.
  kExitFileNotWritten = 2,
  // The folder breaks one of the rules of where Setup installs.
  kExitFolderRefused = 3,
  // The folder holds someone else's files, not an installation.
  kExitForeignFolder = 4,
  // A program holds a file or folder of the installation.
  kExitInstallationInUse = 5,
  // Another Setup of the application is at work for this user.
  kExitOtherSetupAtWork = 6,
  // The installation's uninstaller is still running.
  kExitUninstallerRunning = 7,
  // The drive has no room for the new files.
  kExitDiskFull = 8,
  // A switch Setup cannot act on, such as /? in a silent run.
  kExitInvalidParameter = 9,
};
