// The wizard as a user goes through it: what the progress page says.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer_harness.h"

namespace {

using namespace e2e;

constexpr int kLarge = 3;

bool names_any(const std::wstring& line, const std::vector<std::wstring>& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const std::wstring& word) { return line.find(word) != std::wstring::npos; });
}

class InstallerWizard : public InstallerTest {
 protected:
  // The wizard's page; when it does not come, the installer is ended, so
  // that a failed test leaves no window.
  HWND page_of(Started& setup, Page page) {
    HWND wizard = wait_for_page(setup, 30000, page);
    if (wizard == nullptr) wait_for_exit(setup, 0);
    return wizard;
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

}  // namespace
