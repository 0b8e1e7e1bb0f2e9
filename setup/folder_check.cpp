#include "folder_check.h"

#include <windows.h>

#include "bounded_text.h"
#include "pending_removal.h"

namespace {

// Typed folders reach NSIS's longest string: normalised here, one far past
// the longest folder allowed is still measured, not cut.
constexpr DWORD kNormalisingCapacity = 1024;

constexpr const wchar_t* kLocalAppDataVariable = L"LOCALAPPDATA";

// %LOCALAPPDATA%\Programs, where Windows puts programs installed per user;
// empty when the variable is unset or too long.
void compose_example_folder(PathBuffer& example) {
  PathBuffer local_app_data;
  example[0] = L'\0';
  const DWORD length = GetEnvironmentVariableW(kLocalAppDataVariable, local_app_data, kPathCapacity);
  if (length == 0 || length >= kPathCapacity) {
    return;
  }
  format_bounded(example, kPathCapacity, L"%ls\\Programs", local_app_data);
}

// The spelling Windows itself reports for the folder (\ for /, no . or ..
// folders, no dots or blanks at the end of the last name), ending in
// \Velmarrow: both programs find their folder by their own path, which
// Windows reports in this spelling.
FolderRefusal normalise_folder(const wchar_t* typed, wchar_t (&normalised)[kNormalisingCapacity],
                               size_t longest_image_path, RefusalFacts& facts) {
  const DWORD length = GetFullPathNameW(typed, kNormalisingCapacity, normalised, nullptr);
  facts.longest = longest_install_folder(longest_image_path);
  if (length == 0) {
    return FolderRefusal::kNotUsableByWindows;
  }
  // Past the capacity the length is the size needed, terminator included.
  if (length >= kNormalisingCapacity) {
    facts.length = length - 1;
    return FolderRefusal::kTooLong;
  }
  if (!end_in_install_folder_name(normalised, kNormalisingCapacity)) {
    facts.length = length + 1 + wcslen(kInstallFolderName);
    return FolderRefusal::kTooLong;
  }
  facts.length = wcslen(normalised);
  return FolderRefusal::kNone;
}

// Only a registered folder that exists can be removed by a move; it is
// compared in the spelling the folder has (a previous installer registered
// folders as typed, trailing dots included).
FolderRefusal refusal_around_registered_installation(const wchar_t* folder, const wchar_t* registered_folder,
                                                     PathBuffer& registered) {
  registered[0] = L'\0';
  if (registered_folder == nullptr || registered_folder[0] == L'\0') {
    return FolderRefusal::kNone;
  }
  const DWORD length = GetFullPathNameW(registered_folder, kPathCapacity, registered, nullptr);
  if ((length == 0 || length >= kPathCapacity) &&
      !format_bounded(registered, kPathCapacity, L"%ls", registered_folder)) {
    return FolderRefusal::kNone;
  }
  if (GetFileAttributesW(registered) == INVALID_FILE_ATTRIBUTES) {
    return FolderRefusal::kNone;
  }
  return refusal_around_registered(folder, registered);
}

// The nearest folder of the path that exists tells the drive; nothing at all
// means the drive (or share) is not there. nearest gets that folder, or the
// file in the way.
FolderRefusal refusal_of_path_on_disk(const wchar_t* folder, PathBuffer& nearest) {
  if (!format_bounded(nearest, kPathCapacity, L"%ls", folder)) {
    return FolderRefusal::kNotUsableByWindows;
  }
  DWORD attributes = GetFileAttributesW(nearest);
  while (attributes == INVALID_FILE_ATTRIBUTES && cut_to_enclosing_folder(nearest)) {
    attributes = GetFileAttributesW(nearest);
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return FolderRefusal::kDriveMissing;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return FolderRefusal::kFileInTheWay;
  }
  return FolderRefusal::kNone;
}

// The new files are laid out beside the old installation, which stays until
// they are complete: the drive needs room for all of them at once. Where
// Windows cannot tell the free space, the copy itself finds out.
FolderRefusal refusal_of_free_space(const wchar_t* nearest, unsigned long long bytes_needed,
                                    RefusalFacts& facts) {
  PathBuffer with_backslash;
  ULARGE_INTEGER free_bytes = {};
  if (bytes_needed == 0) {
    return FolderRefusal::kNone;
  }
  // A share's folder is only taken with a backslash at its end.
  const size_t length = wcslen(nearest);
  const wchar_t* const format = length > 0 && nearest[length - 1] == L'\\' ? L"%ls" : L"%ls\\";
  if (!format_bounded(with_backslash, kPathCapacity, format, nearest) ||
      !GetDiskFreeSpaceExW(with_backslash, &free_bytes, nullptr, nullptr) || free_bytes.QuadPart >= bytes_needed) {
    return FolderRefusal::kNone;
  }
  facts.free_bytes = free_bytes.QuadPart;
  facts.needed_bytes = bytes_needed;
  return FolderRefusal::kDriveFull;
}

// Only an installation, or what a removal cut short leaves, is ever replaced.
// A folder whose removal is under way is awaited, whatever it holds.
FolderRefusal refusal_of_contents(const wchar_t* folder, FolderCheckResult& result) {
  result.contents = classify_folder_contents(folder);
  if (result.contents == FolderKind::kAbsent) {
    return FolderRefusal::kNone;
  }
  result.removal_pending = is_folder_removal_pending(folder);
  if (result.contents == FolderKind::kForeign && !result.removal_pending) {
    return FolderRefusal::kSomeoneElsesFiles;
  }
  return FolderRefusal::kNone;
}

// The rules in their order; facts gets what the box of the refusal names.
FolderRefusal find_refusal(const wchar_t* typed, const FolderCheckContext& context, FolderCheckResult& result,
                           RefusalFacts& facts, wchar_t (&normalised)[kNormalisingCapacity],
                           PathBuffer& registered, PathBuffer& nearest) {
  FolderRefusal refusal = refusal_of_typed_folder(typed);
  if (refusal == FolderRefusal::kNone) {
    refusal = normalise_folder(typed, normalised, context.longest_image_path, facts);
  }
  if (refusal != FolderRefusal::kNone) {
    return refusal;
  }
  // From here on the box names the folder as normalised. It fits the result
  // whenever it passes the length rule.
  facts.folder = normalised;
  format_bounded(result.folder, kPathCapacity, L"%ls", normalised);
  refusal = refusal_of_normalised_folder(normalised, context.longest_image_path);
  if (refusal == FolderRefusal::kNone) {
    refusal = refusal_around_registered_installation(result.folder, context.registered_folder, registered);
  }
  if (refusal == FolderRefusal::kNone) {
    refusal = refusal_of_path_on_disk(result.folder, nearest);
  }
  if (refusal == FolderRefusal::kNone) {
    refusal = refusal_of_free_space(nearest, context.bytes_needed, facts);
  }
  if (refusal == FolderRefusal::kNone) {
    refusal = refusal_of_contents(result.folder, result);
  }
  return refusal;
}

}  // namespace

bool check_install_folder(const wchar_t* typed, const FolderCheckContext& context, FolderCheckResult& result) {
  wchar_t normalised[kNormalisingCapacity];
  PathBuffer example;
  PathBuffer registered = L"";
  PathBuffer nearest = L"";
  RefusalFacts facts = {};

  result.folder[0] = L'\0';
  result.contents = FolderKind::kAbsent;
  result.removal_pending = false;
  compose_example_folder(example);
  facts.folder = typed;
  facts.registered = registered;
  facts.file_in_the_way = nearest;
  facts.example_folder = example;
  result.refusal = find_refusal(typed, context, result, facts, normalised, registered, nearest);
  result.exit_code = exit_code_of_refusal(result.refusal);
  compose_refusal_text(result.refusal, facts, result.text, kRefusalTextCapacity);
  return result.refusal == FolderRefusal::kNone;
}
