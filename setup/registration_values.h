// The values of an installation's registration, the entry Settings lists
// under installed apps, composed before any of them is written.
#pragma once

#include <stddef.h>
#include <wchar.h>

// Value names the engine reads back as well as writes.
constexpr const wchar_t* kDisplayNameValue = L"DisplayName";
constexpr const wchar_t* kInstallLocationValue = L"InstallLocation";
constexpr const wchar_t* kMovedFromValue = L"MovedFrom";
// Set to 1 on the staged key so that Settings never lists a registration
// still being written.
constexpr const wchar_t* kSystemComponentValue = L"SystemComponent";

// What varies from one run to the next. Every text is required unless it
// says it may be empty.
struct RegistrationInputs {
  const wchar_t* install_directory;
  const wchar_t* display_version;
  const wchar_t* publisher;
  // May be empty: no URLInfoAbout and no HelpLink then.
  const wchar_t* url;
  // As DisplayIcon takes it: a path, optionally followed by ",index".
  const wchar_t* display_icon;
  unsigned long estimated_size_kib;
  // yyyymmdd, eight digits.
  const wchar_t* install_date;
  // The folder a move takes the installation from; empty when it stays.
  const wchar_t* moved_from;
};

enum class RegistrationValueKind { kText, kNumber };

// Room for the longest command of a folder whose launcher path fits in 259
// characters: the uninstaller's path quoted, and " /S".
constexpr size_t kRegistrationTextCapacity = 300;
// Fourteen values at most; the rest is margin.
constexpr size_t kRegistrationValuesCapacity = 16;

struct RegistrationValue {
  const wchar_t* name;
  RegistrationValueKind kind;
  // For kText.
  wchar_t text[kRegistrationTextCapacity];
  // For kNumber, written as a DWORD.
  unsigned long number;
};

struct RegistrationValues {
  RegistrationValue entries[kRegistrationValuesCapacity];
  size_t count;
};

// Composes every value of the registration, DisplayName ("Library by
// Velmarrow") first: DisplayVersion, Publisher, URLInfoAbout and HelpLink
// (only with a URL), DisplayIcon, InstallLocation, UninstallString and
// QuietUninstallString (the uninstaller in the install directory, quoted, the
// second with /S), NoModify and NoRepair (1), EstimatedSize, InstallDate, and
// MovedFrom (only for a move). Returns false, out.count 0, when a required
// text is missing or empty, the date is not eight digits, or a value would
// take kRegistrationTextCapacity characters or more: a cut value is never
// written. Calls nothing of the platform.
bool compose_registration_values(const RegistrationInputs& inputs, RegistrationValues& out);
