// The updater's command lines: the one it is started with, and the ones it
// writes for its own copy, for the setup and for the application's start
// after an install. Nothing here comes from the feed but the setup's length
// and signature, both checked before: the switches the setup runs with are
// the updater's own.
#pragma once

#include <stddef.h>

#include "ed25519.h"
#include "install_layout.h"

enum class UpdaterMode {
  // No arguments: a check, from the installation.
  kCheck,
  // The copy in the state folder, told what to install and where.
  kInstall,
  // Anything else: the updater does nothing.
  kInvalid,
};

struct UpdaterRequest {
  UpdaterMode mode;
  // For kInstall: the verified setup's length and signature, and the
  // installation it goes over.
  unsigned long long length;
  Ed25519Signature signature;
  PathBuffer install_directory;
};

// The longest command line composed here: a program's path, the install
// switch, a length, a signature's base64 and a folder, quoted.
constexpr size_t kUpdaterCommandCapacity = 2 * kPathCapacity + 160;

// Reads the command tail (the arguments after the program's name): empty or
// blanks only is a check; /install <length> <signature> "<folder>" an
// install, with a decimal length above 0 and below 2^63, the signature's
// padded base64 of exactly 64 bytes and an absolute folder (drive or share)
// that fits a PathBuffer, quoted, nothing after it. Anything else, out.mode
// kInvalid. Decodes base64 through crypt32; otherwise calls nothing of the
// platform.
void read_updater_request(const wchar_t* tail, UpdaterRequest& out);

// Composes "<copy_path>" /install <length> <signature> "<install_directory>"
// into out (kUpdaterCommandCapacity characters). False, out empty, when the
// signature cannot be encoded or it does not fit.
bool compose_install_command(wchar_t* out, const wchar_t* copy_path, unsigned long long length,
                             const Ed25519Signature& signature, const wchar_t* install_directory);

// Composes "<setup_path>" /S /NOCLOSE "/LOG=<log_path>" /D=<install_directory>
// into out (kUpdaterCommandCapacity characters): silent, never ending the
// application, logging where the updater says, over the installed folder
// (/D= last and unquoted, as Setup reads it). False, out empty, when it does
// not fit. Calls nothing of the platform.
bool compose_setup_command(wchar_t* out, const wchar_t* setup_path, const wchar_t* log_path,
                           const wchar_t* install_directory);

