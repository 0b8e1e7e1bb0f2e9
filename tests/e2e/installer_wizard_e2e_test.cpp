// The wizard as a user goes through it, and a release a vendor builds with
// parameters of their own: the pages that come, what the progress page
// says, what the finish page's box starts, and what the vendor's setup
// leaves in the registration, the shortcut and the installation.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer_harness.h"

namespace {

using namespace e2e;

constexpr int kLarge = 3;
// The vendor's release that tests/CMakeLists.txt builds: its parameters.
const std::wstring kVendorPublisher = L"Zo\u00EB & Partners Ltd.";
const std::wstring kVendorUrl = L"https://example.org/library?from=setup&x=1";

std::wstring vendor_setup() {
  return parent_of(programs_directory()) + L"\\lifecycle\\vendor\\setup\\velmarrow-" VENDOR_VERSION L"-setup.exe";
}
std::wstring vendor_icon() { return parent_of(programs_directory()) + L"\\lifecycle\\vendor\\vendor.ico"; }

bool names_any(const std::wstring& line, const std::vector<std::wstring>& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const std::wstring& word) { return line.find(word) != std::wstring::npos; });
}

class InstallerWizard : public InstallerTest {
 protected:
  // The first page the wizard shows.
  const char* first_page(Started& setup) {
    const ULONGLONG until = GetTickCount64() + 30000;
    while (GetTickCount64() < until) {
      HWND wizard = wait_for_box(setup, 50, kWizardTitle.c_str());
      if (wizard != nullptr && shows_page(wizard, Page::kLicence)) return "licence";
      if (wizard != nullptr && shows_page(wizard, Page::kFolder)) return "folder";
      if (WaitForSingleObject(setup.process, 0) == WAIT_OBJECT_0) break;
    }
    return "none";
  }

  // Whether the finish page's box started the application: velmarrow.exe,
  // which starts the stand-in runtime, watches it for a few seconds and
  // exits 0 while it stays. Looked for during timeout_ms.
  bool application_started(DWORD timeout_ms) {
    Started launcher = find_process(install_ + L"\\velmarrow.exe", timeout_ms);
    if (launcher.process == nullptr) return false;
    EXPECT_EQ(wait_for_exit(launcher, 15000), 0u);
    Started application = find_process(install_ + L"\\runtime\\bin\\javaw.exe", 0);
    if (application.process == nullptr) return false;
    keep(application);
    return true;
  }
};

// The details list and the status of a real upgrade speak of the steps in
// the user's terms: no folder of the swap, no NSIS line for each file.
// The upgrade replaces the large image, whose removal takes long enough to
// be seen at work.
TEST_F(InstallerWizard, ProgressPageSpeaksInTheUsersTerms) {
  ASSERT_EQ(run_setup(kLarge, L"/S"), 0u);
  write_file(install_ + L"\\My Export.csv", "exported");
  Started setup = start_setup(2, L"");
  HWND wizard = page_of(setup, Page::kFolder);
  ASSERT_NE(wizard, nullptr);
  press(wizard, IDOK);

  // The list only grows while the page is up; the status changes.
  std::vector<std::wstring> details;
  std::vector<std::wstring> statuses;
  while (!shows_page(wizard, Page::kFinish) && WaitForSingleObject(setup.process, 0) == WAIT_TIMEOUT) {
    const ProgressView view = read_progress_page(setup, wizard);
    if (view.details.size() > details.size()) details = view.details;
    if (!view.status.empty() && (statuses.empty() || statuses.back() != view.status)) {
      statuses.push_back(view.status);
    }
  }
  ASSERT_NE(page_of(setup, Page::kFinish), nullptr);
  EXPECT_EQ(close_completed_page(setup), 0u);

  std::wstring seen;
  for (const std::wstring& line : details) seen += L"\n  " + line;
  for (const std::wstring& line : statuses) seen += L"\n  status: " + line;
  for (const wchar_t* line :
       {L"Copying the new files", L"Keeping your file My Export.csv", L"Removing the previous version"}) {
    EXPECT_NE(std::find(details.begin(), details.end(), line), details.end()) << line << " not in:" << seen;
  }
  const std::vector<std::wstring> internal = {L".new", L".old", L"Output folder", L"Extract", L"Rename",
                                              L"Create folder"};
  for (const std::wstring& line : details) EXPECT_FALSE(names_any(line, internal)) << line;
  for (const std::wstring& line : statuses) EXPECT_FALSE(names_any(line, internal)) << "status: " << line;

  EXPECT_EQ(read_file(install_ + L"\\My Export.csv"), "exported");
  DeleteFileW((install_ + L"\\My Export.csv").c_str());
  expect_installation(install_, 2);
}

// The finish page's box, ticked as it comes, starts the application as the
// user who ran Setup; unticked it does not, and a silent Setup never does.
TEST_F(InstallerWizard, FinishPageStartsTheApplicationOnlyWhenTicked) {
  tell_standin({L"", L"", L"", L"120000", L""});
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  EXPECT_FALSE(application_started(3000)) << "a silent Setup started the application";

  Started unticked = start_setup(1, L"");
  HWND wizard = page_of(unticked, Page::kFolder);
  ASSERT_NE(wizard, nullptr);
  press(wizard, IDOK);
  EXPECT_EQ(close_completed_page(unticked), 0u);
  EXPECT_FALSE(application_started(3000)) << "started with the box unticked";

  Started ticked = start_setup(1, L"");
  wizard = page_of(ticked, Page::kFolder);
  ASSERT_NE(wizard, nullptr);
  press(wizard, IDOK);
  wizard = page_of(ticked, Page::kFinish);
  ASSERT_NE(wizard, nullptr);
  HWND start_box = start_application_box(wizard);
  ASSERT_NE(start_box, nullptr);
  EXPECT_EQ(SendMessageW(start_box, BM_GETCHECK, 0, 0), BST_CHECKED);
  press(wizard, IDOK);
  EXPECT_EQ(wait_for_exit(ticked, 15000), 0u);
  EXPECT_TRUE(application_started(10000)) << "the ticked box started nothing";
  tell_standin({});
}

// A setup built with a licence shows it first; one without starts at the
// folder page.
TEST_F(InstallerWizard, LicencePageOnlyInASetupBuiltWithOne) {
  Started plain = start_setup(1, L"");
  EXPECT_STREQ(first_page(plain), "folder");
  HWND wizard = page_of(plain, Page::kFolder);
  ASSERT_NE(wizard, nullptr);
  press(wizard, IDCANCEL);
  EXPECT_EQ(wait_for_exit(plain, 15000), 1u);

  Started licensed = start(vendor_setup(), L"\"" + vendor_setup() + L"\"");
  EXPECT_STREQ(first_page(licensed), "licence");
  wizard = page_of(licensed, Page::kLicence);
  ASSERT_NE(wizard, nullptr);
  press(wizard, IDOK);
  wizard = page_of(licensed, Page::kFolder);
  ASSERT_NE(wizard, nullptr) << "I Agree leads to the folder page";
  press(wizard, IDCANCEL);
  EXPECT_EQ(wait_for_exit(licensed, 15000), 1u);
  EXPECT_FALSE(path_exists(install_));
}

// The vendor's release, installed silently: its version, publisher, web
// address and icon in the registration, the shortcut and the installation;
// then removed as Settings removes it, leaving nothing.
TEST_F(InstallerWizard, VendorsReleaseCarriesItsParametersAndUninstallsCleanly) {
  Started setup = start(vendor_setup(), L"\"" + vendor_setup() + L"\" /S");
  ASSERT_EQ(wait_for_exit(setup, 60000), 0u);
  EXPECT_EQ(registered_string(L"DisplayName"), L"Library by Velmarrow");
  EXPECT_EQ(registered_string(L"DisplayVersion"), L"" VENDOR_VERSION);
  EXPECT_EQ(registered_string(L"Publisher"), kVendorPublisher);
  EXPECT_EQ(registered_string(L"URLInfoAbout"), kVendorUrl);
  EXPECT_EQ(registered_string(L"HelpLink"), kVendorUrl);
  EXPECT_EQ(registered_string(L"DisplayIcon"), install_ + L"\\velmarrow.ico");
  EXPECT_EQ(read_shortcut(shortcut_).icon, install_ + L"\\velmarrow.ico");
  const std::string icon = read_file(vendor_icon());
  ASSERT_FALSE(icon.empty());
  EXPECT_TRUE(read_file(install_ + L"\\velmarrow.ico") == icon) << "the installed icon is not the vendor's";
  EXPECT_FALSE(read_file(parent_of(programs_directory()) + L"\\icon\\velmarrow.ico") == icon)
      << "the vendor's icon must differ from the build's own";

  const Outcome removed = run_to_exit(L"", registered_string(L"QuietUninstallString"));
  EXPECT_EQ(removed.exit_code, 0u);
  expect_removed(install_);
  EXPECT_FALSE(user_key_exists(kKey + L".new"));
  for (const auto& entry : tree_of(programs_)) {
    EXPECT_NE(entry.first.rfind(L"Velmarrow", 0), 0u) << "left: " << entry.first;
  }
}

}  // namespace
