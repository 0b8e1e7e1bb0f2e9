/*
 * Reads a list file into one heap block and turns it into a lookup table in place. read_file_list
 * sizes the block with file_list_block_size and fills its start with the file's bytes.
 * index_file_list then ends each path with a terminator, writes each path's offset into an index
 * that starts at the next 4-byte boundary after the text, and sorts that index. file_list_contains
 * binary-searches the sorted index. The block belongs to the list only after kRead, and
 * free_file_list releases it.
 */
#include "file_list.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr unsigned char kByteOrderMark[2] = {0xFF, 0xFE};

bool is_line_end(wchar_t character) {
  return character == L'\r' || character == L'\n';
}

size_t aligned_to_index(size_t byte_count) {
  // Rounds up to a multiple of four so the index that follows is aligned: 10 bytes give 12, 12
  // stay 12.
  return (byte_count + sizeof(uint32_t) - 1) / sizeof(uint32_t) * sizeof(uint32_t);
}

// The text's bytes and a terminator the last line may need.
size_t text_bytes(size_t byte_count) {
  // For 10 bytes: 10 + 2 = 12, so the terminator written at text[4] (bytes 10 and 11, after the
  // two-byte mark) still lies within the text part.
  return aligned_to_index(byte_count + sizeof(wchar_t));
}

// Windows' rule for file names: each character upcased by its own table,
// then compared by value.
int compare_names(const wchar_t* first, const wchar_t* second) {
  return CompareStringOrdinal(first, -1, second, -1, TRUE);
}

// Ends each non-empty line after the heading with a terminator and records
// where it starts. Returns false when the heading has no end.
bool split_lines(wchar_t* text, size_t length, uint32_t* index, size_t& count) {
  size_t at = 0;
  count = 0;
  while (at < length && !is_line_end(text[at])) {
    ++at;
  }
  // A file with no line end at all, even one holding only a heading, is no list.
  if (at == length) {
    return false;
  }
  while (at < length) {
    if (is_line_end(text[at])) {
      // CR LF becomes two terminators, and empty lines add no index entry, because only a
      // non-line-end character starts one.
      text[at++] = L'\0';
      continue;
    }
    index[count++] = static_cast<uint32_t>(at);
    while (at < length && !is_line_end(text[at])) {
      ++at;
    }
  }
  // This slot, just past the file's bytes, is reserved by text_bytes and ends a last line that has
  // no CR LF.
  text[length] = L'\0';
  return true;
}

}  // namespace

size_t file_list_block_size(size_t byte_count) {
  // A path takes at least one character and a line end, so a file holds
  // fewer than one path per four bytes.
  return text_bytes(byte_count) + (byte_count / 4 + 2) * sizeof(uint32_t);
}

bool index_file_list(void* block, size_t byte_count, FileList& list) {
  unsigned char* const bytes = static_cast<unsigned char*>(block);
  list = {};
  // The size is checked before bytes[0] and bytes[1] are read, so a block shorter than the mark is
  // never read past its end.
  if (byte_count > kFileListByteLimit || byte_count % 2 != 0 || byte_count < sizeof(kByteOrderMark) ||
      bytes[0] != kByteOrderMark[0] || bytes[1] != kByteOrderMark[1]) {
    return false;
  }
  wchar_t* const text = reinterpret_cast<wchar_t*>(bytes + sizeof(kByteOrderMark));
  uint32_t* const index = reinterpret_cast<uint32_t*>(bytes + text_bytes(byte_count));
  size_t count = 0;
  if (!split_lines(text, (byte_count - sizeof(kByteOrderMark)) / sizeof(wchar_t), index, count)) {
    return false;
  }
  // The sort uses the same comparison as file_list_contains, so the binary search is valid;
  // duplicates end up side by side.
  std::sort(index, index + count, [text](uint32_t first, uint32_t second) {
    return compare_names(text + first, text + second) == CSTR_LESS_THAN;
  });
  list.text = text;
  list.index = index;
  list.count = count;
  return true;
}

bool file_list_contains(const FileList& list, const wchar_t* relative_path) {
  size_t low = 0;
  size_t high = list.count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = compare_names(relative_path, list.text + list.index[middle]);
    if (order == CSTR_EQUAL) {
      return true;
    }
    if (order == CSTR_LESS_THAN) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return false;
}

FileListRead read_file_list(const wchar_t* path, FileList& list, unsigned long& error) {
  HANDLE file = INVALID_HANDLE_VALUE;
  void* block = nullptr;
  LARGE_INTEGER size = {};
  size_t filled = 0;
  FileListRead result = FileListRead::kFailed;

  list = {};
  error = 0;
  file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                     nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      error = 0;
      return FileListRead::kAbsent;
    }
    return FileListRead::kFailed;
  }
  if (!GetFileSizeEx(file, &size)) {
    error = GetLastError();
  } else if (static_cast<unsigned long long>(size.QuadPart) > kFileListByteLimit) {
    result = FileListRead::kNotAList;
  } else if ((block = HeapAlloc(GetProcessHeap(), 0, file_list_block_size(size.QuadPart))) == nullptr) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  } else {
    // ReadFile may return fewer bytes than asked, so reading repeats; the DWORD cast holds because
    // the size is at most kFileListByteLimit.
    while (filled < static_cast<size_t>(size.QuadPart)) {
      DWORD got = 0;
      if (!ReadFile(file, static_cast<unsigned char*>(block) + filled,
                    static_cast<DWORD>(size.QuadPart - filled), &got, nullptr)) {
        error = GetLastError();
        break;
      }
      if (got == 0) {
        // Shorter than a moment ago: someone is writing it.
        error = ERROR_HANDLE_EOF;
        break;
      }
      filled += got;
    }
    if (error == 0) {
      result = index_file_list(block, filled, list) ? FileListRead::kRead : FileListRead::kNotAList;
    }
  }
  CloseHandle(file);
  // On any other result the block is freed here, and the list stays zeroed.
  if (result == FileListRead::kRead) {
    list.block = block;
  } else if (block != nullptr) {
    HeapFree(GetProcessHeap(), 0, block);
  }
  return result;
}

void free_file_list(FileList& list) {
  if (list.block != nullptr) {
    HeapFree(GetProcessHeap(), 0, list.block);
  }
  // Zeroing makes a second free_file_list call on the same list do nothing.
  list = {};
}
