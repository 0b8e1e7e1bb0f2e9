// What the tests of the installer's engine share: file lists built from
// paths, and installation folders laid out in a temporary folder of the
// prefix and read back as a whole.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "file_list.h"

namespace setup_test {

constexpr char kHeading[] = "Files installed by Library by Velmarrow";

// The bytes of a list file as the build writes it: byte-order mark, the
// heading, then each path, every line ending in CR LF.
std::string list_file_bytes(const std::vector<std::wstring>& paths);
// UTF-16LE bytes of text, with no byte-order mark.
std::string utf16_bytes(const std::wstring& text);

// A list indexed in memory the test owns: a block of exactly
// file_list_block_size bytes, and a guard after it that must stay intact.
struct OwnedList {
  OwnedList() = default;
  OwnedList(const OwnedList&) = delete;  // list points into block
  OwnedList(OwnedList&&) = default;
  OwnedList& operator=(OwnedList&&) = default;
  std::vector<uint32_t> block;
  FileList list = {};
  bool indexed = false;
  bool overran = false;
};
OwnedList index_bytes(const std::string& bytes);
OwnedList index_paths(const std::vector<std::wstring>& paths);

// A new, empty, uniquely named folder under the temporary directory.
std::wstring new_temp_folder();
// Makes folder and every folder above it that is missing; false when folder
// is not there afterwards.
bool make_folders(const std::wstring& folder);
// Writes bytes to path, creating the folders above it; false when the file
// could not be written whole, GetLastError() then saying why.
bool put_file(const std::wstring& path, const std::string& bytes);
std::string read_file(const std::wstring& path);
bool exists(const std::wstring& path);
// Every file below folder by its relative path, with its bytes. Links are
// listed by name with the text "<link>" and never entered; an empty folder
// appears as "<folder>".
std::map<std::wstring, std::string> tree_of(const std::wstring& folder);
// Makes link a symbolic link to the folder target; true only when link is
// then a reparse point that tree_of lists as a link (Wine 8 makes none).
bool make_folder_link(const std::wstring& link, const std::wstring& target);
// Removes folder and all in it; a link, or any other reparse point, is
// removed as itself, never entered.
void remove_tree(const std::wstring& folder);

}  // namespace setup_test
