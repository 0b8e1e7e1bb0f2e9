// The list of the files an installation brought, velmarrow-files.txt: what
// tells its own files from the user's when it is upgraded, moved or deleted.
// The file is UTF-16LE with a byte-order mark, one heading line, then one
// relative path per line (backslashes), each line ending in CR LF.
#pragma once

#include "install_layout.h"

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

// Far above any real list (tens of thousands of paths take a few MB): a
// larger file is no list of ours, and is never read into memory.
constexpr size_t kFileListByteLimit = size_t{64} * 1024 * 1024;

// A list read into one block: its text, each path ended by a terminator, and
// an index of the paths sorted as Windows orders names regardless of case.
// A zeroed FileList is an empty list that holds no block.
struct FileList {
  // The one block that holds text and index; free_file_list releases it.
  void* block;
  // The text after the byte-order mark; each path starts at text + index[i].
  const wchar_t* text;
  const uint32_t* index;
  size_t count;
};

// How many bytes a block must have to hold a file of byte_count bytes and
// the index of its paths, aligned for the index. Calls nothing of the
// platform.
size_t file_list_block_size(size_t byte_count);

// Reads the file's byte_count bytes, which lie at the start of block (of
// file_list_block_size(byte_count) bytes, 4-byte aligned), rewriting them in
// place, and points list at the paths. Empty lines count for nothing, a last
// line without CR LF counts, and duplicates stay (a lookup finds either).
// Returns false, list zeroed, when the bytes are no list: more than
// kFileListByteLimit, an odd count (cut inside a character), no byte-order
// mark, or no end to the heading line; the block is then undefined. Calls
// nothing of the platform but CompareStringOrdinal, Windows' own comparison
// of file names.
bool index_file_list(void* block, size_t byte_count, FileList& list);

// True when relative_path is on the list, its letter case ignored as Windows
// ignores it in file names (É matches é; ß matches only ß). Calls nothing of
// the platform but CompareStringOrdinal.
bool file_list_contains(const FileList& list, const wchar_t* relative_path);

// What read_file_list found.
enum class FileListRead {
  // list holds the file's paths.
  kRead,
  // There is no such file (nor its folder).
  kAbsent,
  // The file is there but is no list (see index_file_list).
  kNotAList,
  // The file could not be opened or read, or no memory was left; error says why.
  kFailed,
};

// Reads the list file at path into one block from the process heap, which
// free_file_list releases. Anything but kRead leaves list zeroed, holding no
// block; error is the Windows error of kFailed (ERROR_NOT_ENOUGH_MEMORY when
// the heap had no room), else 0.
FileListRead read_file_list(const wchar_t* path, FileList& list, unsigned long& error);

// Releases the block list holds, if any, and zeroes list.
void free_file_list(FileList& list);
