#include "folder_rules.h"

#include <windows.h>

#include "bounded_text.h"
#include "install_layout.h"

namespace {

// Longer folders are cut in a box, so that three of them and the words
// around them always fit in kRefusalTextCapacity.
constexpr size_t kShownFolderLimit = 259;
constexpr size_t kShownFolderCapacity = kShownFolderLimit + 4;
typedef wchar_t ShownFolder[kShownFolderCapacity];

constexpr unsigned long long kBytesPerMegabyte = 1024ULL * 1024ULL;

bool is_slash(wchar_t c) { return c == L'\\' || c == L'/'; }

bool is_ascii_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// GetFullPathNameW passes \\?\ through as it is and treats \\.\ as a device:
// Windows reads either kind of slash here.
bool has_device_spelling(const wchar_t* typed) {
  return is_slash(typed[0]) && is_slash(typed[1]) && (typed[2] == L'?' || typed[2] == L'.') &&
         (typed[3] == L'\0' || is_slash(typed[3]));
}

bool is_drive_path(const wchar_t* path) {
  return is_ascii_letter(path[0]) && path[1] == L':' && is_slash(path[2]);
}

// Two slashes, a server name, a slash and a share name.
bool is_share_path(const wchar_t* path) {
  if (!is_slash(path[0]) || !is_slash(path[1])) {
    return false;
  }
  size_t end_of_server = 2;
  while (path[end_of_server] != L'\0' && !is_slash(path[end_of_server])) {
    ++end_of_server;
  }
  return end_of_server > 2 && path[end_of_server] != L'\0' && path[end_of_server + 1] != L'\0' &&
         !is_slash(path[end_of_server + 1]);
}

// A colon past the drive would name an alternate data stream, a double quote
// would end the registered commands, and Windows allows none of these in a
// name.
bool is_forbidden_character(wchar_t c) { return c < 0x20 || wcschr(L"*?\"<>|:", c) != nullptr; }

size_t without_trailing_backslashes(const wchar_t* path) {
  size_t length = wcslen(path);
  while (length > 0 && path[length - 1] == L'\\') {
    --length;
  }
  return length;
}

// The file system ignores the case of every letter, not only of ASCII ones:
// an ASCII-only comparison takes a folder spelled with an upper-case umlaut
// and the same folder spelled with a lower-case one for two folders.
bool same_names(const wchar_t* first, const wchar_t* second, size_t length) {
  return CompareStringOrdinal(first, static_cast<int>(length), second, static_cast<int>(length), TRUE) ==
         CSTR_EQUAL;
}

// True when the folder of prefix_length characters at prefix holds path.
bool lies_below(const wchar_t* path, size_t path_length, const wchar_t* prefix, size_t prefix_length) {
  return prefix_length < path_length && same_names(path, prefix, prefix_length) && path[prefix_length] == L'\\';
}

// The characters of path's volume root: 3 for C:\, all of \\server\share; 0
// when path has no root of either kind.
size_t root_length(const wchar_t* path) {
  if (is_ascii_letter(path[0]) && path[1] == L':' && path[2] == L'\\') {
    return 3;
  }
  if (path[0] != L'\\' || path[1] != L'\\') {
    return 0;
  }
  const wchar_t* const server_end = wcschr(path + 2, L'\\');
  if (server_end == nullptr || server_end == path + 2 || server_end[1] == L'\0' || server_end[1] == L'\\') {
    return 0;
  }
  const wchar_t* const share_end = wcschr(server_end + 1, L'\\');
  return share_end != nullptr ? static_cast<size_t>(share_end - path) : wcslen(path);
}

void shorten_for_box(const wchar_t* folder, ShownFolder& shown) {
  const wchar_t* const text = folder != nullptr ? folder : L"";
  if (wcslen(text) <= kShownFolderLimit) {
    format_bounded(shown, kShownFolderCapacity, L"%ls", text);
    return;
  }
  format_bounded(shown, kShownFolderCapacity, L"%.*ls...", static_cast<int>(kShownFolderLimit), text);
}

// ", for example <folder>", or nothing when no folder is known.
void compose_example(const wchar_t* example_folder, wchar_t* clause, size_t capacity) {
  clause[0] = L'\0';
  if (example_folder != nullptr && example_folder[0] != L'\0') {
    ShownFolder shown;
    shorten_for_box(example_folder, shown);
    format_bounded(clause, capacity, L", for example %ls", shown);
  }
}

}  // namespace

size_t longest_install_folder(size_t longest_image_path) {
  if (longest_image_path >= kLongestFilePathBase) {
    return 0;
  }
  const size_t image_limit = kLongestFilePathBase - longest_image_path;
  return image_limit < kLauncherLongestFolder ? image_limit : kLauncherLongestFolder;
}

FolderRefusal refusal_of_typed_folder(const wchar_t* typed) {
  if (typed == nullptr) {
    return FolderRefusal::kNotFullPath;
  }
  if (wcschr(typed, L'%') != nullptr) {
    return FolderRefusal::kPercentSign;
  }
  if (has_device_spelling(typed)) {
    return FolderRefusal::kDevicePathSpelling;
  }
  if (!is_drive_path(typed) && !is_share_path(typed)) {
    return FolderRefusal::kNotFullPath;
  }
  // The first two characters are the drive and its colon, or two slashes.
  for (const wchar_t* c = typed + 2; *c != L'\0'; ++c) {
    if (is_forbidden_character(*c)) {
      return FolderRefusal::kForbiddenCharacter;
    }
  }
  return FolderRefusal::kNone;
}

bool end_in_install_folder_name(wchar_t* folder, size_t capacity) {
  const size_t length = without_trailing_backslashes(folder);
  size_t name_start = length;
  while (name_start > 0 && folder[name_start - 1] != L'\\') {
    --name_start;
  }
  const size_t name_length = wcslen(kInstallFolderName);
  const bool named = length - name_start == name_length &&
                     _wcsnicmp(folder + name_start, kInstallFolderName, name_length) == 0;
  const size_t needed = named ? length : length + 1 + name_length;
  if (needed >= capacity) {
    return false;
  }
  folder[length] = L'\0';
  if (!named) {
    folder[length] = L'\\';
    wcscpy(folder + length + 1, kInstallFolderName);
  }
  return true;
}

FolderRefusal refusal_of_normalised_folder(const wchar_t* folder, size_t longest_image_path) {
  for (const wchar_t* c = folder; *c != L'\0'; ++c) {
    if ((*c == L'.' || *c == L' ') && (c[1] == L'\\' || c[1] == L'\0')) {
      return FolderRefusal::kTrailingDotOrBlank;
    }
  }
  if (wcslen(folder) > longest_install_folder(longest_image_path)) {
    return FolderRefusal::kTooLong;
  }
  return FolderRefusal::kNone;
}

FolderRefusal refusal_around_registered(const wchar_t* folder, const wchar_t* registered) {
  if (registered == nullptr || registered[0] == L'\0') {
    return FolderRefusal::kNone;
  }
  const size_t folder_length = without_trailing_backslashes(folder);
  const size_t registered_length = without_trailing_backslashes(registered);
  if (lies_below(folder, folder_length, registered, registered_length)) {
    return FolderRefusal::kInsideRegisteredInstallation;
  }
  if (lies_below(registered, registered_length, folder, folder_length)) {
    return FolderRefusal::kAroundRegisteredInstallation;
  }
  return FolderRefusal::kNone;
}

bool is_same_folder(const wchar_t* first, const wchar_t* second) {
  const size_t length = without_trailing_backslashes(first);
  return length == without_trailing_backslashes(second) && same_names(first, second, length);
}

bool cut_to_enclosing_folder(wchar_t* path) {
  const size_t root = root_length(path);
  const size_t length = wcslen(path);
  if (root == 0 || length <= root) {
    return false;
  }
  size_t last_backslash = length - 1;
  while (last_backslash > 0 && path[last_backslash] != L'\\') {
    --last_backslash;
  }
  // A drive's root keeps its backslash; C:\X gives C:\.
  path[last_backslash < root ? root : last_backslash] = L'\0';
  return true;
}

SetupExitCode exit_code_of_refusal(FolderRefusal refusal) {
  switch (refusal) {
    case FolderRefusal::kNone:
      return kExitInstalled;
    case FolderRefusal::kSomeoneElsesFiles:
      return kExitForeignFolder;
    case FolderRefusal::kDriveFull:
      return kExitDiskFull;
    default:
      break;
  }
  return kExitFolderRefused;
}

bool compose_refusal_text(FolderRefusal refusal, const RefusalFacts& facts, wchar_t* text,
                          size_t capacity) {
  if (text == nullptr || capacity == 0) {
    return false;
  }
  ShownFolder folder;
  ShownFolder registered;
  ShownFolder file;
  wchar_t example[kShownFolderCapacity + 16];
  shorten_for_box(facts.folder, folder);
  shorten_for_box(facts.registered, registered);
  shorten_for_box(facts.file_in_the_way, file);
  compose_example(facts.example_folder, example, kShownFolderCapacity + 16);

  switch (refusal) {
    case FolderRefusal::kNone:
      text[0] = L'\0';
      return true;
    case FolderRefusal::kPercentSign:
      return format_bounded(text, capacity,
                            L"%ls holds a %%, which Windows reads as part of a variable's name: %ls could "
                            L"not be removed from this folder.\r\n\r\nChoose a folder without %%.",
                            folder, kDisplayName);
    case FolderRefusal::kDevicePathSpelling: {
      const wchar_t* const spelling = folder[2] == L'?' ? L"\\\\?\\" : L"\\\\.\\";
      return format_bounded(text, capacity,
                            L"%ls is spelt with %ls, which %ls cannot start from.\r\n\r\nChoose the folder "
                            L"without %ls in front%ls.",
                            folder, spelling, kDisplayName, spelling, example);
    }
    case FolderRefusal::kNotFullPath:
      return format_bounded(text, capacity,
                            L"%ls is not a full path.\r\n\r\nChoose a full path, starting with the drive "
                            L"letter (or \\\\server\\share)%ls.",
                            folder, example);
    case FolderRefusal::kForbiddenCharacter:
      return format_bounded(text, capacity,
                            L"%ls holds a character that Windows does not allow in a folder name: * ? \" < "
                            L"> |, a : after the drive, or a control character such as a tab.\r\n\r\nChoose "
                            L"a folder without them.",
                            folder);
    case FolderRefusal::kNotUsableByWindows:
      return format_bounded(text, capacity,
                            L"%ls is not a path that Windows can use.\r\n\r\nChoose another folder%ls.",
                            folder, example);
    case FolderRefusal::kTrailingDotOrBlank:
      return format_bounded(text, capacity,
                            L"A folder name in %ls ends in a dot or a blank, which Windows drops when it "
                            L"opens the folder.\r\n\r\nChoose names without a dot or blank at the end.",
                            folder);
    case FolderRefusal::kTooLong:
      return format_bounded(text, capacity,
                            L"%ls has %u characters: %ls can be installed in a folder of at most %u "
                            L"characters.\r\n\r\nChoose a shorter folder.",
                            folder, static_cast<unsigned>(facts.length), kDisplayName,
                            static_cast<unsigned>(facts.longest));
    case FolderRefusal::kInsideRegisteredInstallation:
      return format_bounded(text, capacity,
                            L"%ls lies inside the installation of %ls in %ls, which is removed when the "
                            L"installation moves.\r\n\r\nChoose a folder outside it, or %ls itself to "
                            L"install over it.",
                            folder, kDisplayName, registered, registered);
    case FolderRefusal::kAroundRegisteredInstallation:
      return format_bounded(text, capacity,
                            L"%ls holds the installation of %ls in %ls.\r\n\r\nChoose a folder outside it, "
                            L"or %ls itself to install over it.",
                            folder, kDisplayName, registered, registered);
    case FolderRefusal::kDriveMissing:
      return format_bounded(text, capacity,
                            L"The drive of %ls cannot be found.\r\n\r\nChoose a folder on a drive of this "
                            L"PC%ls.",
                            folder, example);
    case FolderRefusal::kFileInTheWay:
      return format_bounded(text, capacity,
                            L"%ls is a file, so the folder %ls cannot be made.\r\n\r\nChoose another folder.",
                            file, folder);
    case FolderRefusal::kDriveFull:
      return format_bounded(text, capacity,
                            L"The drive of %ls has %I64u MB free, and %ls needs %I64u MB.\r\n\r\nChoose a "
                            L"folder on another drive, or free some space on this one.",
                            folder, facts.free_bytes / kBytesPerMegabyte, kDisplayName,
                            (facts.needed_bytes + kBytesPerMegabyte - 1) / kBytesPerMegabyte);
    case FolderRefusal::kSomeoneElsesFiles:
      return format_bounded(text, capacity,
                            L"%ls holds files that are not an installation of %ls, and Setup leaves them "
                            L"as they are.\r\n\r\nChoose another folder, or an empty one.",
                            folder, kDisplayName);
  }
  text[0] = L'\0';
  return false;
}
