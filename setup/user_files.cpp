/*
 * Decides whether a file of the old installation is the user's. When the old installation left a
 * file list, that list decides; otherwise a fixed guess of what an installation ships, plus the
 * new list, decides. It then picks a free name for carrying the file over by appending .yours
 * until the caller's test finds the name free. All name comparisons are ordinal and ignore case.
 */
#include "user_files.h"

#include <windows.h>

#include "bounded_text.h"

namespace {

// What an installation without a list is taken to have brought, besides
// the new version's files.
constexpr const wchar_t* kShippedFolders[] = {L"runtime\\", L"lib\\"};
constexpr const wchar_t* kShippedPrograms[] = {kLauncherFileName, kUninstallerFileName};
constexpr const wchar_t* kNativeLibraryExtension = L".dll";

// Lengths may be -1 for null-terminated text; TRUE makes the comparison ignore case.
bool same_name(const wchar_t* first, int first_length, const wchar_t* second, int second_length) {
  return CompareStringOrdinal(first, first_length, second, second_length, TRUE) == CSTR_EQUAL;
}

bool starts_with(const wchar_t* text, const wchar_t* prefix) {
  const size_t length = wcslen(prefix);
  // The length check comes first, so the ordinal call never reads past the end of text.
  return wcslen(text) >= length && same_name(text, static_cast<int>(length), prefix, static_cast<int>(length));
}

bool ends_with(const wchar_t* text, const wchar_t* suffix) {
  const size_t text_length = wcslen(text);
  const size_t length = wcslen(suffix);
  return text_length >= length &&
         same_name(text + text_length - length, static_cast<int>(length), suffix, static_cast<int>(length));
}

bool shipped_without_list(const wchar_t* relative_path) {
  for (const wchar_t* folder : kShippedFolders) {
    if (starts_with(relative_path, folder)) {
      return true;
    }
  }
  for (const wchar_t* program : kShippedPrograms) {
    if (same_name(relative_path, -1, program, -1)) {
      return true;
    }
  }
  return wcschr(relative_path, L'\\') == nullptr && ends_with(relative_path, kNativeLibraryExtension);
}

}  // namespace

bool is_users_file(const wchar_t* relative_path, const FileList* old_list, const FileList& new_list) {
  if (old_list != nullptr) {
    // With an old list, new_list is not consulted.
    return !file_list_contains(*old_list, relative_path);
  }
  return !shipped_without_list(relative_path) && !file_list_contains(new_list, relative_path);
}

CarriedName choose_carried_name(const wchar_t* relative_path, NameTakenTest taken, void* context, PathBuffer& out) {
  if (!format_bounded(out, kPathCapacity, L"%ls", relative_path)) {
    return CarriedName::kTooLong;
  }
  // suffixes counts the .yours appended so far, so up to 9 names are tried. For example, with
  // a.txt taken and a.txt.yours free, the result is a.txt.yours after one append.
  for (int suffixes = 0; taken(out, context); ++suffixes) {
    if (suffixes == kMostYoursSuffixes) {
      out[0] = L'\0';
      return CarriedName::kAllTaken;
    }
    const size_t length = wcslen(out);
    if (!format_bounded(out + length, kPathCapacity - length, L"%ls", kYoursSuffix)) {
      out[0] = L'\0';
      return CarriedName::kTooLong;
    }
  }
  return CarriedName::kChosen;
}
