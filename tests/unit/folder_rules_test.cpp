// The rules of where Setup installs, the decision of what a folder holds, and
// the command line of an uninstaller's pending removal: all pure, all tables.
#include <gtest/gtest.h>

#include <string>

#include "folder_contents.h"
#include "folder_rules.h"
#include "footprint.h"
#include "pending_removal.h"

namespace {

// base\<padding>\Velmarrow, exactly length characters long.
std::wstring folder_of_length(const std::wstring& base, size_t length) {
  const size_t padding = length - base.size() - 1 - std::wstring(L"\\Velmarrow").size();
  return base + L"\\" + std::wstring(padding, L'p') + L"\\Velmarrow";
}

// Composes into a buffer of exactly kRefusalTextCapacity and expects success, printing the
// refusal's number so a failing case can be told apart; the returned string copies the text up to
// its terminator.
std::wstring refusal_text(FolderRefusal refusal, const RefusalFacts& facts) {
  wchar_t text[kRefusalTextCapacity];
  EXPECT_TRUE(compose_refusal_text(refusal, facts, text, kRefusalTextCapacity)) << static_cast<int>(refusal);
  return text;
}

bool contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Each case names the first rule the typed text breaks. The table fixes the order: a % wins over a
// device spelling (\\?\C:\X\100%), and a leading quote or blank is not a full path before any
// character counts as forbidden.
TEST(FolderRules, TypedFolderIsCheckedForEachRuleInOrder) {
  struct Case {
    const wchar_t* typed;
    FolderRefusal refusal;
  };
  // Trailing dots, blanks and .. components pass here (C:/Mixed/Skipped/../Velmarrow. .), because
  // they are judged on the normalised folder. \\.x\share is an ordinary server name, while \\.
  // alone, or followed by a separator of either kind, is a device spelling.
  const Case cases[] = {
      {L"C:\\X\\100%\\Velmarrow", FolderRefusal::kPercentSign},
      {L"\\\\?\\C:\\X\\100%", FolderRefusal::kPercentSign},
      {L"\\\\?\\C:\\X\\Apps", FolderRefusal::kDevicePathSpelling},
      {L"\\\\.\\C:\\X\\Apps", FolderRefusal::kDevicePathSpelling},
      {L"//?/C:/X/Apps", FolderRefusal::kDevicePathSpelling},
      {L"\\/.\\C:\\X", FolderRefusal::kDevicePathSpelling},
      {L"\\\\?\\UNC\\server\\share", FolderRefusal::kDevicePathSpelling},
      {L"\\\\.", FolderRefusal::kDevicePathSpelling},
      {L"Relative\\Apps", FolderRefusal::kNotFullPath},
      {L"C:Apps", FolderRefusal::kNotFullPath},
      {L"C:", FolderRefusal::kNotFullPath},
      {L"\\Apps", FolderRefusal::kNotFullPath},
      {L"\"C:\\X\\Quoted\"", FolderRefusal::kNotFullPath},
      {L" C:\\X", FolderRefusal::kNotFullPath},
      {L"1:\\X", FolderRefusal::kNotFullPath},
      {L"\\\\server", FolderRefusal::kNotFullPath},
      {L"\\\\server\\", FolderRefusal::kNotFullPath},
      {L"\\\\\\share", FolderRefusal::kNotFullPath},
      {L"", FolderRefusal::kNotFullPath},
      {nullptr, FolderRefusal::kNotFullPath},
      {L"C:\\X\\a|b", FolderRefusal::kForbiddenCharacter},
      {L"C:\\X\\a*b", FolderRefusal::kForbiddenCharacter},
      {L"C:\\X\\a?", FolderRefusal::kForbiddenCharacter},
      {L"C:\\X\\\"Quoted\"", FolderRefusal::kForbiddenCharacter},
      {L"C:\\X\\<a>", FolderRefusal::kForbiddenCharacter},
      {L"C:\\X\\stream:name", FolderRefusal::kForbiddenCharacter},
      {L"C:\\X\\tab\there", FolderRefusal::kForbiddenCharacter},
      {L"\\\\server\\share:x", FolderRefusal::kForbiddenCharacter},
      {L"C:\\X\\Apps", FolderRefusal::kNone},
      {L"c:/X/Apps/", FolderRefusal::kNone},
      {L"C:\\", FolderRefusal::kNone},
      {L"C:/Mixed/Skipped/../Velmarrow. .", FolderRefusal::kNone},
      {L"\\\\server\\share", FolderRefusal::kNone},
      {L"//server/share/Apps", FolderRefusal::kNone},
      {L"\\\\.x\\share", FolderRefusal::kNone},
      {L"C:\\X\\a b!c&d^e", FolderRefusal::kNone},
  };
  for (const Case& c : cases) {
    // A null wchar_t pointer cannot be streamed, so the message shows a label in its place.
    EXPECT_EQ(refusal_of_typed_folder(c.typed), c.refusal) << (c.typed != nullptr ? c.typed : L"(null)");
  }
}

// The folder gets \Velmarrow appended unless its last component already is Velmarrow in any case.
// Trailing backslashes are dropped first, a drive root keeps its own backslash, and only a whole
// last component counts: Velmarrow2, Velmarro and a Velmarrow further up all get the name
// appended.
TEST(FolderRules, FolderEndsInOneFolderNamedVelmarrow) {
  struct Case {
    const wchar_t* normalised;
    const wchar_t* ending;
  };
  const Case cases[] = {
      {L"C:\\", L"C:\\Velmarrow"},
      {L"M:\\", L"M:\\Velmarrow"},
      {L"C:\\Apps", L"C:\\Apps\\Velmarrow"},
      {L"C:\\Apps\\", L"C:\\Apps\\Velmarrow"},
      {L"C:\\Apps\\velmarrow", L"C:\\Apps\\velmarrow"},
      {L"C:\\Apps\\VELMARROW\\\\", L"C:\\Apps\\VELMARROW"},
      {L"C:\\Velmarrow2", L"C:\\Velmarrow2\\Velmarrow"},
      {L"C:\\Apps\\Velmarro", L"C:\\Apps\\Velmarro\\Velmarrow"},
      {L"C:\\Velmarrow\\Apps", L"C:\\Velmarrow\\Apps\\Velmarrow"},
      {L"\\\\server\\share\\", L"\\\\server\\share\\Velmarrow"},
  };
  for (const Case& c : cases) {
    // 64 characters hold every case here, the longest ending being 23 characters.
    wchar_t folder[64];
    wcscpy(folder, c.normalised);
    EXPECT_TRUE(end_in_install_folder_name(folder, 64)) << c.normalised;
    EXPECT_STREQ(folder, c.ending) << c.normalised;
  }

  // 249 characters and \Velmarrow fill a path buffer; one more does not fit.
  std::wstring fits = L"C:\\" + std::wstring(246, L'p');
  wchar_t folder[260];
  wcscpy(folder, fits.c_str());
  EXPECT_TRUE(end_in_install_folder_name(folder, 260));
  // The 249 characters plus the 10 of \Velmarrow make 259, and the terminator takes the 260th
  // slot.
  EXPECT_EQ(wcslen(folder), 259u);
  const std::wstring too_long = fits + L"p";
  wcscpy(folder, too_long.c_str());
  EXPECT_FALSE(end_in_install_folder_name(folder, 260));
  // When the name does not fit, the buffer is left exactly as it was, not partly extended.
  EXPECT_EQ(folder, too_long);
}

TEST(FolderRules, LongestFolderIsTheLaunchersOrTheImagesLimit) {
  struct Case {
    size_t longest_image_path;
    size_t longest_folder;
  };
  // The limit is the smaller of 237 and 254 minus the image's deepest path, never below zero. 17
  // gives 254 - 17 = 237, so both limits meet. 18 gives 236 and 30 gives 224. 254 and 1000 both
  // give 0 instead of wrapping.
  const Case cases[] = {{0, 237}, {17, 237}, {18, 236}, {21, 233}, {30, 224}, {253, 1}, {254, 0}, {1000, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(longest_install_folder(c.longest_image_path), c.longest_folder) << c.longest_image_path;
  }
}

// Any component, a share name included, may not end in a dot or blank, and the folder may not be
// longer than longest_install_folder allows. The 300-character dot. case is refused for its dot,
// not its length, so the dot rule is checked first. A leading dot (.hidden) and inner dots or
// blanks are accepted.
TEST(FolderRules, NormalisedFolderHasNoTrailingDotOrBlankAndFitsTheLimit) {
  struct Case {
    std::wstring folder;
    size_t longest_image_path;
    FolderRefusal refusal;
  };
  // base is 15 characters long, and folder_of_length pads it to each exact length in the table.
  const std::wstring base = L"C:\\Users\\u\\Apps";
  // At image path 21 the limit is 254 - 21 = 233, so 233 passes and 234 is too long. At 254 the
  // limit is 0, so even C:\Velmarrow is too long.
  const Case cases[] = {
      {L"C:\\X.\\Velmarrow", 21, FolderRefusal::kTrailingDotOrBlank},
      {L"C:\\X \\Velmarrow", 21, FolderRefusal::kTrailingDotOrBlank},
      {L"C:\\X\\Velmarrow.", 21, FolderRefusal::kTrailingDotOrBlank},
      {L"\\\\server\\share.\\Velmarrow", 21, FolderRefusal::kTrailingDotOrBlank},
      {L"C:\\X..\\Y \\Velmarrow", 21, FolderRefusal::kTrailingDotOrBlank},
      {folder_of_length(base + L"\\dot.", 300), 21, FolderRefusal::kTrailingDotOrBlank},
      {L"C:\\.hidden\\a.b\\a b\\Velmarrow", 21, FolderRefusal::kNone},
      {L"\\\\server\\share\\Velmarrow", 21, FolderRefusal::kNone},
      // The launcher's limit, where the image's deepest path leaves more room.
      {folder_of_length(base, 237), 17, FolderRefusal::kNone},
      {folder_of_length(base, 238), 17, FolderRefusal::kTooLong},
      {folder_of_length(base, 237), 0, FolderRefusal::kNone},
      {folder_of_length(base, 238), 0, FolderRefusal::kTooLong},
      // The image's limit, 254 minus its deepest path, where that is lower.
      {folder_of_length(base, 233), 21, FolderRefusal::kNone},
      {folder_of_length(base, 234), 21, FolderRefusal::kTooLong},
      {folder_of_length(base, 224), 30, FolderRefusal::kNone},
      {folder_of_length(base, 225), 30, FolderRefusal::kTooLong},
      {L"C:\\Velmarrow", 254, FolderRefusal::kTooLong},
      {folder_of_length(base, 600), 21, FolderRefusal::kTooLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal_of_normalised_folder(c.folder.c_str(), c.longest_image_path), c.refusal)
        << c.folder.size() << " characters, image " << c.longest_image_path << ": " << c.folder;
  }
}

// Equal folders pass, so an installation can go over the registered one. A folder below the
// registered one is inside it, and one of its ancestors is around it. Names compare
// case-insensitively, and only at whole components, so Velmarrow2, Velmarro and Out do not match.
// A trailing backslash on the registered folder is ignored. An empty or null registration refuses
// nothing.
TEST(FolderRules, RegisteredInstallationIsNeitherInsideNorAroundTheFolder) {
  // The registered folder is itself nested in a folder named Velmarrow, so a match cannot rest on
  // the last name alone.
  const wchar_t* const registered = L"C:\\X\\Outer\\Velmarrow\\Velmarrow";
  struct Case {
    const wchar_t* folder;
    const wchar_t* registered;
    FolderRefusal refusal;
  };
  const Case cases[] = {
      {L"C:\\X\\Outer\\Velmarrow\\Velmarrow", registered, FolderRefusal::kNone},
      {L"c:\\x\\OUTER\\velmarrow\\VELMARROW", registered, FolderRefusal::kNone},
      {L"C:\\X\\Outer\\Velmarrow\\Velmarrow", L"C:\\X\\Outer\\Velmarrow\\Velmarrow\\", FolderRefusal::kNone},
      {L"C:\\X\\OUTER\\VELMARROW\\VELMARROW\\Sub\\Velmarrow", registered,
       FolderRefusal::kInsideRegisteredInstallation},
      {L"C:\\X\\Outer\\Velmarrow\\Velmarrow\\Velmarrow", registered, FolderRefusal::kInsideRegisteredInstallation},
      {L"C:\\X\\Velmarrow\\Sub\\Velmarrow", L"C:\\X\\Velmarrow\\", FolderRefusal::kInsideRegisteredInstallation},
      {L"C:\\X\\Outer\\Velmarrow", registered, FolderRefusal::kAroundRegisteredInstallation},
      {L"c:\\x\\outer\\velmarrow", registered, FolderRefusal::kAroundRegisteredInstallation},
      // Every letter in any case, as the file system compares names, not only ASCII.
      {L"C:\\\u00E4rger\\Velmarrow\\Sub", L"C:\\\u00C4rger\\Velmarrow", FolderRefusal::kInsideRegisteredInstallation},
      {L"C:\\\u00C4RGER", L"C:\\\u00E4rger\\Velmarrow", FolderRefusal::kAroundRegisteredInstallation},
      {L"C:\\\u00E4rger\\Velmarrow", L"C:\\\u00C4rger\\Velmarrow", FolderRefusal::kNone},
      {L"C:\\X\\Outer\\Velmarrow\\Velmarrow2", registered, FolderRefusal::kNone},
      {L"C:\\X\\Outer\\Velmarrow\\Velmarro", registered, FolderRefusal::kNone},
      {L"C:\\X\\Out\\Velmarrow", registered, FolderRefusal::kNone},
      {L"D:\\X\\Outer\\Velmarrow", registered, FolderRefusal::kNone},
      {L"C:\\X\\Outer\\Velmarrow", L"", FolderRefusal::kNone},
      {L"C:\\X\\Outer\\Velmarrow", nullptr, FolderRefusal::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal_around_registered(c.folder, c.registered), c.refusal)
        << c.folder << " with " << (c.registered != nullptr ? c.registered : L"(null)");
  }
}

TEST(FolderRules, EnclosingFolderStopsAtTheRootOfTheVolume) {
  struct Case {
    const wchar_t* path;
    bool cut;
    const wchar_t* enclosing;
  };
  const Case cases[] = {
      {L"C:\\X\\Y", true, L"C:\\X"},
      {L"C:\\X", true, L"C:\\"},
      {L"C:\\X\\", true, L"C:\\X"},
      {L"C:\\", false, L"C:\\"},
      {L"C:", false, L"C:"},
      {L"\\\\server\\share\\X", true, L"\\\\server\\share"},
      {L"\\\\server\\share\\", true, L"\\\\server\\share"},
      {L"\\\\server\\share", false, L"\\\\server\\share"},
      {L"\\\\server", false, L"\\\\server"},
      {L"Relative\\X", false, L"Relative\\X"},
      {L"", false, L""},
  };
  for (const Case& c : cases) {
    wchar_t path[64];
    wcscpy(path, c.path);
    EXPECT_EQ(cut_to_enclosing_folder(path), c.cut) << c.path;
    EXPECT_STREQ(path, c.enclosing) << c.path;
  }
}

TEST(FolderRules, EachRefusalEndsWithItsExitCode) {
  // The loop walks the enum's integer values from kNone to kSomeoneElsesFiles. kNone,
  // kSomeoneElsesFiles and kDriveFull get their own exit codes, and every other value gets
  // kExitFolderRefused.
  for (int value = static_cast<int>(FolderRefusal::kNone); value <= static_cast<int>(FolderRefusal::kSomeoneElsesFiles);
       ++value) {
    const FolderRefusal refusal = static_cast<FolderRefusal>(value);
    SetupExitCode expected = kExitFolderRefused;
    if (refusal == FolderRefusal::kNone) expected = kExitInstalled;
    if (refusal == FolderRefusal::kSomeoneElsesFiles) expected = kExitForeignFolder;
    if (refusal == FolderRefusal::kDriveFull) expected = kExitDiskFull;
    EXPECT_EQ(exit_code_of_refusal(refusal), expected) << value;
  }
}

// Every box fits, with the longest folders a rule can meet, and ends with
// what to choose instead; a folder's own % never reaches the formatter.
TEST(FolderRules, EveryRefusalBoxFitsAndEndsWithWhatToChoose) {
  // 3 + 252 + 4 = 259 characters, nearly all of them %, so a box that passed the folder to a
  // formatter as its format would show it mangled.
  const std::wstring longest = L"C:\\" + std::wstring(252, L'%') + L"\\Vel";
  // 2003 characters, far beyond any path buffer, to make the box shorten the folder.
  const std::wstring typed = L"C:\\" + std::wstring(2000, L'p');
  for (const std::wstring& folder : {longest, typed}) {
    // Every text fact is the 259-character path and the numbers are large, the byte counts all
    // ones in 64 bits, so each box meets its widest input.
    const RefusalFacts facts = {folder.c_str(), longest.c_str(), longest.c_str(), longest.c_str(), 9999, 237,
                                ~0ull,          ~0ull};
    // The loop starts at kPercentSign, leaving out kNone, which has no box.
    for (int value = static_cast<int>(FolderRefusal::kPercentSign);
         value <= static_cast<int>(FolderRefusal::kSomeoneElsesFiles); ++value) {
      const std::wstring text = refusal_text(static_cast<FolderRefusal>(value), facts);
      SCOPED_TRACE(text);
      EXPECT_TRUE(contains(text, L"\r\n\r\nChoose")) << value;
      EXPECT_EQ(text.back(), L'.') << value;
      EXPECT_TRUE(contains(text, folder.substr(0, 259))) << value;
      // The folder appears up to its first 259 characters, followed by ... only when it was
      // longer. That holds for the 2003-character folder and not for the 259-character one.
      EXPECT_EQ(contains(text, folder.substr(0, 259) + L"..."), folder.size() > 259) << value;
    }
  }
  wchar_t text[] = L"unchanged";
  // kNone composes empty text and still succeeds. The capacity of 10 is the buffer's 9 letters
  // plus the terminator.
  EXPECT_TRUE(compose_refusal_text(FolderRefusal::kNone, RefusalFacts{}, text, 10));
  EXPECT_STREQ(text, L"");
}

// A too long folder names one limit only, the one that applies.
TEST(FolderRules, TooLongFolderNamesOnlyTheEffectiveLimit) {
  // 240 characters, above both limits tested below.
  const std::wstring folder = folder_of_length(L"C:\\Apps", 240);
  struct Case {
    size_t longest_image_path;
    const wchar_t* limit;
    const wchar_t* not_named;
  };
  // Image path 17 gives the limit min(237, 254 - 17) = 237, and the box must not mention 259.
  // Image path 30 gives 224, and the launcher's 237 must not appear.
  const Case cases[] = {{17, L"at most 237 characters", L"259"}, {30, L"at most 224 characters", L"237"}};
  for (const Case& c : cases) {
    RefusalFacts facts = {};
    facts.folder = folder.c_str();
    facts.length = folder.size();
    // The limit comes from the same function the rule uses, so the box states the number the
    // folder was judged by.
    facts.longest = longest_install_folder(c.longest_image_path);
    const std::wstring text = refusal_text(FolderRefusal::kTooLong, facts);
    EXPECT_TRUE(contains(text, folder + L" has 240 characters: Library by Velmarrow can be installed in a folder of " +
                                   c.limit + L".\r\n\r\nChoose a shorter folder."))
        << text;
    EXPECT_FALSE(contains(text, c.not_named)) << text;
  }
}

TEST(FolderRules, BoxesNameWhatTheRuleRead) {
  RefusalFacts facts = {};
  facts.folder = L"//?/C:/Apps";
  facts.example_folder = L"C:\\Users\\u\\AppData\\Local\\Programs";
  // The folder was typed with forward slashes, but the box names the spelling in its backslash
  // form.
  EXPECT_TRUE(contains(refusal_text(FolderRefusal::kDevicePathSpelling, facts),
                       L"is spelt with \\\\?\\, which Library by Velmarrow cannot start from.\r\n\r\nChoose the "
                       L"folder without \\\\?\\ in front, for example C:\\Users\\u\\AppData\\Local\\Programs."));
  facts.folder = L"\\\\.\\C:\\Apps";
  EXPECT_TRUE(contains(refusal_text(FolderRefusal::kDevicePathSpelling, facts), L"spelt with \\\\.\\,"));

  // No example where none is known.
  facts.folder = L"Apps";
  // With an empty example folder, the box ends without a for-example clause.
  facts.example_folder = L"";
  EXPECT_EQ(refusal_text(FolderRefusal::kNotFullPath, facts),
            L"Apps is not a full path.\r\n\r\nChoose a full path, starting with the drive letter (or "
            L"\\\\server\\share).");

  facts.folder = L"C:\\X\\Velmarrow";
  facts.registered = L"C:\\X\\Velmarrow\\Velmarrow";
  EXPECT_TRUE(contains(refusal_text(FolderRefusal::kAroundRegisteredInstallation, facts),
                       L"C:\\X\\Velmarrow holds the installation of Library by Velmarrow in "
                       L"C:\\X\\Velmarrow\\Velmarrow.\r\n\r\nChoose a folder outside it, or "
                       L"C:\\X\\Velmarrow\\Velmarrow itself to install over it."));
  // The file blocking the path is named, along with the folder that cannot be made below it.
  facts.file_in_the_way = L"C:\\X";
  EXPECT_TRUE(contains(refusal_text(FolderRefusal::kFileInTheWay, facts),
                       L"C:\\X is a file, so the folder C:\\X\\Velmarrow cannot be made."));

  // Free space rounded down, the need rounded up, past 4 GB.
  facts.free_bytes = 5ull * 1024 * 1024 * 1024 + 1024 * 1024 - 1;
  facts.needed_bytes = 6ull * 1024 * 1024 * 1024 + 1;
  EXPECT_TRUE(contains(refusal_text(FolderRefusal::kDriveFull, facts),
                       L"The drive of C:\\X\\Velmarrow has 5120 MB free, and Library by Velmarrow needs 6145 MB."));
}

// . and .. are skipped at any depth. Only at the top are the two leftover names, in any case,
// leftovers, and a reparse point with such a name is one too. Below the top, or with any other
// name (velmarrow-start.log.1 included), a file decides what the folder holds. A directory is
// kFolder unless it is a reparse point, which counts as a deciding file instead.
TEST(FolderContentsRules, LeftoversAreTheStartLogAndTheFileListAtTheTopOnly) {
  struct Case {
    const wchar_t* name;
    bool is_directory;
    bool is_reparse_point;
    bool at_top;
    FolderEntry entry;
  };
  const Case cases[] = {
      {L".", true, false, true, FolderEntry::kSkip},
      {L"..", true, false, false, FolderEntry::kSkip},
      {L"velmarrow-start.log", false, false, true, FolderEntry::kLeftover},
      {L"VELMARROW-START.LOG", false, false, true, FolderEntry::kLeftover},
      {L"velmarrow-files.txt", false, false, true, FolderEntry::kLeftover},
      {L"Velmarrow-Files.TXT", false, false, true, FolderEntry::kLeftover},
      // A link in a leftover's name is deleted, never followed.
      {L"velmarrow-start.log", false, true, true, FolderEntry::kLeftover},
      {L"velmarrow-start.log", false, false, false, FolderEntry::kDecidingFile},
      {L"velmarrow-files.txt", false, false, false, FolderEntry::kDecidingFile},
      {L"velmarrow-start.log.1", false, false, true, FolderEntry::kDecidingFile},
      {L"velmarrow.exe", false, false, true, FolderEntry::kDecidingFile},
      {L"notes.txt", false, false, true, FolderEntry::kDecidingFile},
      {L"lib", true, false, true, FolderEntry::kFolder},
      {L"velmarrow-start.log", true, false, true, FolderEntry::kFolder},
      {L"lib", true, true, true, FolderEntry::kDecidingFile},
      {L"empty", true, true, false, FolderEntry::kDecidingFile},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(judge_folder_entry(c.name, c.is_directory, c.is_reparse_point, c.at_top), c.entry)
        << c.name << (c.is_directory ? " folder" : " file") << (c.is_reparse_point ? ", reparse point" : "")
        << (c.at_top ? ", at the top" : ", below");
  }
}

// A launcher makes the folder whole whatever else is found. Without one, a file list together with
// a deciding file means part, a deciding file alone means foreign, and no deciding file means
// leftovers, with or without a file list.
TEST(FolderContentsRules, FindingsDecideWhatTheFolderHolds) {
  struct Case {
    bool has_launcher;
    bool has_file_list;
    bool has_deciding_file;
    FolderKind contents;
  };
  const Case cases[] = {
      {true, true, true, FolderKind::kWhole},
      {true, false, true, FolderKind::kWhole},
      {true, false, false, FolderKind::kWhole},
      {false, true, true, FolderKind::kPart},
      {false, false, true, FolderKind::kForeign},
      {false, true, false, FolderKind::kLeftovers},
      {false, false, false, FolderKind::kLeftovers},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contents_from_findings(c.has_launcher, c.has_file_list, c.has_deciding_file), c.contents)
        << c.has_launcher << c.has_file_list << c.has_deciding_file;
  }
}

TEST(PendingRemoval, OnlyTheRemovalOfTheWholeQuotedFolderMatches) {
  const wchar_t* const folder = L"C:\\Users\\u\\AppData\\Local\\Programs\\Velmarrow";
  wchar_t uninstallers[kRemovalCommandCapacity];
  // The first case is this composer's own output, so the command it writes must be one the matcher
  // recognises.
  ASSERT_TRUE(compose_removal_command(uninstallers, L"C:\\Windows\\system32", folder));
  struct Case {
    std::wstring command_line;
    bool removes;
  };
  // A match needs rmdir with /s and /q, in any case, followed by the whole folder in quotes. The
  // command may sit anywhere in a chain joined by &. Longer names, a trailing backslash inside the
  // quotes, the parent folder, an unquoted or unclosed folder, a missing /q and another command
  // all fail to match.
  const Case cases[] = {
      {uninstallers, true},
      {L"cmd /c RMDIR /S /Q \"c:\\users\\U\\appdata\\local\\programs\\VELMARROW\"", true},
      {L"cmd /c rmdir /s /q \"C:\\Other\" & rmdir /s /q \"" + std::wstring(folder) + L"\"", true},
      {L"cmd /c rmdir /s /q \"" + std::wstring(folder) + L"2\"", false},
      {L"cmd /c rmdir /s /q \"" + std::wstring(folder) + L"\\\"", false},
      {L"cmd /c rmdir /s /q \"" + std::wstring(folder) + L".old\"", false},
      {L"cmd /c rmdir /s /q \"C:\\Users\\u\\AppData\\Local\\Programs\"", false},
      {L"cmd /c rmdir /s /q " + std::wstring(folder), false},
      {L"cmd /c rmdir /s \"" + std::wstring(folder) + L"\"", false},
      {L"cmd /c echo \"" + std::wstring(folder) + L"\"", false},
      {L"cmd /c rmdir /s /q \"" + std::wstring(folder), false},
      {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_line_removes_folder(c.command_line.c_str(), folder), c.removes) << c.command_line;
  }
  // An empty folder matches no command, not even one that removes a real folder.
  EXPECT_FALSE(command_line_removes_folder(uninstallers, L""));
}

}  // namespace
