/*
 * Checks how the installer's file list is read and searched: UTF-16 little-endian text whose first
 * line is a heading and whose other lines are relative paths. Byte buffers from the setup_test
 * helpers are indexed in memory, and each case checks which lines become paths and which inputs
 * are refused. Lookups are checked to ignore letter case, both in small lists and in one of
 * thousands of paths sorted by code unit. A real list file in a temporary folder is then read into
 * one block and freed, and read again while locked, without a mark, oversized and deleted, each
 * giving its own result and error.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "file_list.h"
#include "setup_fixture.h"

namespace {

using setup_test::index_bytes;
using setup_test::index_paths;
using setup_test::list_file_bytes;
using setup_test::utf16_bytes;

// The UTF-16 little-endian byte-order mark; a big-endian mark, or none, makes the bytes no list.
const std::string kMark = "\xFF\xFE";
// The cases with an empty first line show that the heading's words are not checked, only that a
// line end closes it.
const std::wstring kHeadingText = L"Files installed by Library by Velmarrow";

// Each index entry is an offset into text where a terminated path starts; sorting by code unit
// frees the cases from the list's own order, so A.TXT comes before a.txt.
std::vector<std::wstring> paths_of(const FileList& list) {
  std::vector<std::wstring> paths;
  for (size_t at = 0; at < list.count; ++at) paths.push_back(list.text + list.index[at]);
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(FileList, ReadsTheLinesAfterTheHeadingOrRefusesWhatIsNoList) {
  struct Case {
    const char* name;
    std::string bytes;
    bool indexed;
    std::vector<std::wstring> paths;
  };
  const Case cases[] = {
      {"as the build writes it", list_file_bytes({L"lib\\app.jar", L"runtime\\bin\\javaw.exe", L"velmarrow.exe"}),
       true, {L"lib\\app.jar", L"runtime\\bin\\javaw.exe", L"velmarrow.exe"}},
      {"the heading alone", list_file_bytes({}), true, {}},
      {"empty lines", kMark + utf16_bytes(kHeadingText + L"\r\n\r\nlib\\a.jar\r\n\r\n\r\nb.txt\r\n\r\n"), true,
       {L"b.txt", L"lib\\a.jar"}},
      {"last line without CR LF", kMark + utf16_bytes(kHeadingText + L"\r\nlib\\a.jar\r\nb.txt"), true,
       {L"b.txt", L"lib\\a.jar"}},
      {"lines ended by LF or CR alone", kMark + utf16_bytes(kHeadingText + L"\na.txt\nb.txt\rc.txt"), true,
       {L"a.txt", L"b.txt", L"c.txt"}},
      {"duplicates stay", list_file_bytes({L"a.txt", L"A.TXT", L"a.txt"}), true, {L"A.TXT", L"a.txt", L"a.txt"}},
      {"a path in every other character", kMark + utf16_bytes(L"\na\nb\nc\nd"), true, {L"a", L"b", L"c", L"d"}},
      {"a heading ended at once", kMark + utf16_bytes(L"\r\nx.txt\r\n"), true, {L"x.txt"}},
      {"no byte-order mark", utf16_bytes(kHeadingText + L"\r\nx.txt\r\n"), false, {}},
      {"a big-endian mark", "\xFE\xFF" + utf16_bytes(kHeadingText + L"\r\nx.txt\r\n"), false, {}},
      {"an odd byte count", list_file_bytes({L"x.txt"}) + "x", false, {}},
      {"no heading: the mark alone", kMark, false, {}},
      {"no heading: a heading without its end", kMark + utf16_bytes(kHeadingText), false, {}},
      {"an empty file", "", false, {}},
      {"a single byte", "\xFF", false, {}},
  };
  // Whatever the outcome, overran is expected false, and a refused list yields no paths.
  for (const Case& c : cases) {
    const setup_test::OwnedList owned = index_bytes(c.bytes);
    EXPECT_EQ(owned.indexed, c.indexed) << c.name;
    EXPECT_FALSE(owned.overran) << c.name;
    EXPECT_EQ(paths_of(owned.list), c.paths) << c.name;
  }
}

TEST(FileList, MatchesNamesAsWindowsDoesRegardlessOfCase) {
  const setup_test::OwnedList owned =
      index_paths({L"lib\\app.jar", L"resources\\\x00C9t\x00E9.png", L"stra\x00DF" L"e.txt", L"velmarrow.exe"});
  ASSERT_TRUE(owned.indexed);
  struct Case {
    const wchar_t* path;
    bool found;
  };
  // The non-ASCII cases show that upper and lower forms of one letter match, but ß matches neither
  // ss nor its capital form.
  const Case cases[] = {
      {L"lib\\app.jar", true},
      {L"LIB\\APP.JAR", true},
      {L"Lib\\App.Jar", true},
      {L"resources\\\x00E9t\x00E9.png", true},     // é for É
      {L"RESOURCES\\\x00C9T\x00C9.PNG", true},     // É for é
      {L"STRA\x00DF" L"E.TXT", true},               // ß has no upper case of its own
      {L"strasse.txt", false},                      // nor is it ss
      {L"STRA\x1E9E" L"E.TXT", false},              // nor the capital sharp s
      {L"resources\\ete.png", false},
      {L"lib", false},
      {L"app.jar", false},
      {L"lib\\app.jar\\x", false},
      {L"lib/app.jar", false},
      {L"lib\\app.ja", false},
      {L"", false},
      {kHeadingText.c_str(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_list_contains(owned.list, c.path), c.found) << c.path;
  }
  // A zero-initialised list holds nothing and finds nothing.
  EXPECT_FALSE(file_list_contains(FileList{}, L"lib\\app.jar"));
}

// The build sorts the list by bytes, where '_' lies between the capitals and
// the small letters; a lookup that ignores case must find every path all
// the same, in a list of the size a runtime brings.
TEST(FileList, FindsEveryPathOfALargeListInTheBuildsOrder) {
  // 9 stems, paired and numbered 0 to 39, give 9 × 9 × 40 = 3240 paths; in code-unit order _c
  // sorts between Zeta and b, but upper-cased it sorts after both B and ZETA.
  const std::vector<std::wstring> stems = {L"A", L"b", L"_c", L"[d", L"Zeta", L"zeta_", L"\x00E9", L"~x", L"0"};
  std::vector<std::wstring> paths;
  for (const std::wstring& first : stems) {
    for (const std::wstring& second : stems) {
      for (int number = 0; number < 40; ++number) {
        paths.push_back(L"runtime\\" + first + L"\\" + second + std::to_wstring(number) + L".class");
      }
    }
  }
  // std::sort orders by code unit, as the build does.
  std::sort(paths.begin(), paths.end());
  const setup_test::OwnedList owned = index_paths(paths);
  ASSERT_TRUE(owned.indexed);
  ASSERT_EQ(owned.list.count, paths.size());
  size_t missed = 0;
  for (const std::wstring& path : paths) {
    std::wstring upper = path;
    // Upper-cases in place over the string's length, giving the all-capitals form the lookup must
    // also find.
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    if (!file_list_contains(owned.list, path.c_str()) || !file_list_contains(owned.list, upper.c_str())) ++missed;
    // A path one character longer must not match, so a hit on a prefix is a miss too; missed can
    // grow by two per path.
    if (file_list_contains(owned.list, (path + L"x").c_str())) ++missed;
  }
  EXPECT_EQ(missed, 0u);
}

class FileListFile : public testing::Test {
 protected:
  void SetUp() override { folder_ = setup_test::new_temp_folder(); }
  void TearDown() override { setup_test::remove_tree(folder_); }
  std::wstring folder_;
};

TEST_F(FileListFile, ReadsAListIntoOneBlockAndTellsWhyNot) {
  const std::wstring path = folder_ + L"\\velmarrow-files.txt";
  FileList list = {};
  // Starts at 1 so the checks for 0 show that read_file_list wrote it.
  unsigned long error = 1;

  setup_test::put_file(path, list_file_bytes({L"lib\\app.jar", L"velmarrow.exe"}));
  ASSERT_EQ(read_file_list(path.c_str(), list, error), FileListRead::kRead);
  EXPECT_EQ(error, 0u);
  EXPECT_NE(list.block, nullptr);
  EXPECT_EQ(paths_of(list), (std::vector<std::wstring>{L"lib\\app.jar", L"velmarrow.exe"}));
  EXPECT_TRUE(file_list_contains(list, L"VELMARROW.EXE"));
  // Freeing empties the list it is given, block and count, so the same list can be read again
  // below.
  free_file_list(list);
  EXPECT_EQ(list.block, nullptr);
  EXPECT_EQ(list.count, 0u);

  // Held by a program that shares it with no one.
  HANDLE held = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // A file that exists but cannot be opened is kFailed with the system's error, not kAbsent, and
  // leaves no block.
  EXPECT_EQ(read_file_list(path.c_str(), list, error), FileListRead::kFailed);
  EXPECT_EQ(error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(list.block, nullptr);
  CloseHandle(held);

  // The heading and paths without the mark: the file is read but is no list.
  setup_test::put_file(path, utf16_bytes(kHeadingText + L"\r\nlib\\app.jar\r\n"));
  EXPECT_EQ(read_file_list(path.c_str(), list, error), FileListRead::kNotAList);
  EXPECT_EQ(list.block, nullptr);

  // Above the limit, by its size alone: it is never read.
  HANDLE large = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(large, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size = {};
  // Setting the end of file grows it to kFileListByteLimit + 2 bytes without writing them.
  size.QuadPart = kFileListByteLimit + 2;
  ASSERT_TRUE(SetFilePointerEx(large, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(large));
  CloseHandle(large);
  EXPECT_EQ(read_file_list(path.c_str(), list, error), FileListRead::kNotAList);

  ASSERT_TRUE(DeleteFileW(path.c_str()));
  // A missing file, or a missing folder on its path, is kAbsent rather than kFailed; the first is
  // checked to leave error at 0.
  EXPECT_EQ(read_file_list(path.c_str(), list, error), FileListRead::kAbsent);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(read_file_list((folder_ + L"\\no folder\\velmarrow-files.txt").c_str(), list, error),
            FileListRead::kAbsent);
}

}  // namespace
