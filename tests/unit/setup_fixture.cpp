#include "setup_fixture.h"

#include <algorithm>
#include <cstring>

namespace setup_test {

namespace {

// A junction or a symbolic link, judged here on its own so that the tests
// do not rely on the walk they test.
bool is_link(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(entry.dwReserved0);
}

template <typename Visit>
void for_each_entry(const std::wstring& folder, Visit visit) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") visit(name, entry);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

void collect(const std::wstring& folder, const std::wstring& prefix, std::map<std::wstring, std::string>& tree) {
  bool empty = true;
  for_each_entry(folder, [&](const std::wstring& name, const WIN32_FIND_DATAW& entry) {
    empty = false;
    const std::wstring path = folder + L"\\" + name;
    if (is_link(entry)) {
      tree[prefix + name] = "<link>";
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      collect(path, prefix + name + L"\\", tree);
    } else {
      tree[prefix + name] = read_file(path);
    }
  });
  if (empty && !prefix.empty()) tree[prefix.substr(0, prefix.size() - 1)] = "<folder>";
}

}  // namespace

std::string utf16_bytes(const std::wstring& text) {
  std::string bytes;
  for (wchar_t character : text) {
    bytes.push_back(static_cast<char>(character & 0xFF));
    bytes.push_back(static_cast<char>(character >> 8));
  }
  return bytes;
}

std::string list_file_bytes(const std::vector<std::wstring>& paths) {
  std::wstring text = std::wstring(kHeading, kHeading + sizeof kHeading - 1) + L"\r\n";
  for (const std::wstring& path : paths) text += path + L"\r\n";
  return "\xFF\xFE" + utf16_bytes(text);
}

OwnedList index_bytes(const std::string& bytes) {
  constexpr uint32_t kGuard = 0x5AFE5AFE;
  constexpr size_t kGuardWords = 4;
  OwnedList owned;
  const size_t words = (file_list_block_size(bytes.size()) + sizeof(uint32_t) - 1) / sizeof(uint32_t);
  owned.block.assign(words + kGuardWords, kGuard);
  memcpy(owned.block.data(), bytes.data(), bytes.size());
  owned.indexed = index_file_list(owned.block.data(), bytes.size(), owned.list);
  owned.overran = std::any_of(owned.block.begin() + words, owned.block.end(),
                              [](uint32_t word) { return word != kGuard; });
  return owned;
}

OwnedList index_paths(const std::vector<std::wstring>& paths) {
  return index_bytes(list_file_bytes(paths));
}

std::wstring new_temp_folder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  for (unsigned counter = 0;; ++counter) {
    const std::wstring folder = std::wstring(temp) + L"velmarrow-unit-" + std::to_wstring(GetCurrentProcessId()) +
                                L"-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(counter);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
  }
}

bool make_folders(const std::wstring& folder) {
  for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(folder.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool put_file(const std::wstring& path, const std::string& bytes) {
  const size_t last = path.rfind(L'\\');
  if (last != std::wstring::npos) make_folders(path.substr(0, last));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return wrote && written == bytes.size();
}

std::string read_file(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::map<std::wstring, std::string> tree_of(const std::wstring& folder) {
  std::map<std::wstring, std::string> tree;
  collect(folder, L"", tree);
  return tree;
}

bool make_folder_link(const std::wstring& link, const std::wstring& target) {
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY)) return false;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(link.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return is_link(entry);
}

void remove_tree(const std::wstring& folder) {
  for_each_entry(folder, [&](const std::wstring& name, const WIN32_FIND_DATAW& entry) {
    const std::wstring path = folder + L"\\" + name;
    // Any reparse point, not only a link as is_link judges one: what it leads
    // to is never the test's to remove.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if (!RemoveDirectoryW(path.c_str())) DeleteFileW(path.c_str());
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      remove_tree(path);
    } else {
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
  });
  RemoveDirectoryW(folder.c_str());
}

}  // namespace setup_test
