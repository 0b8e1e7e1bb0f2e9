// Which handles the Java process inherits, and which standard input it gets.
// Wine passes a child the standard handles of its STARTUPINFO even when the
// handle list leaves them out, and a list entry Windows refuses (null among
// them) makes Windows inherit nothing while Wine carries on; Wine also never
// hands a program started with a shortcut key that key as its standard input,
// as Windows does. So this table, not a run under Wine, shows both choices.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "handle_list_attribute.h"
#include "inherited_handles.h"

namespace {

HANDLE handle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }

TEST(InheritedHandles, OnlyTheLogAndARealInheritableStandardInput) {
  const HANDLE log = handle(0x44);
  const HANDLE input = handle(0x1C);
  // Ctrl+Alt+E, and Ctrl+Alt+D, whose code looks like any handle value.
  const HANDLE hotkey = handle(0x0645);
  const HANDLE handle_like_hotkey = handle(0x0644);
  struct Case {
    const char* name;
    HANDLE log;
    HANDLE input;
    bool input_inheritable;
    bool input_is_hotkey;
    std::vector<HANDLE> chosen;
    HANDLE passed_input;
  };
  const Case cases[] = {
      {"log and inheritable input", log, input, true, false, {log, input}, input},
      {"input not inheritable", log, input, false, false, {log}, nullptr},
      {"input null", log, nullptr, true, false, {log}, nullptr},
      {"input INVALID_HANDLE_VALUE", log, INVALID_HANDLE_VALUE, true, false, {log}, nullptr},
      {"input the current thread's pseudo handle", log, GetCurrentThread(), true, false, {log}, nullptr},
      {"input the current token's pseudo handle", log, handle(-4), true, false, {log}, nullptr},
      {"input an old console pseudo handle", log, handle(0x3), true, false, {log}, nullptr},
      {"input the log itself", log, log, true, false, {log}, nullptr},
      // The key's code may name one of the launcher's own inheritable handles.
      {"input a shortcut key's code", log, hotkey, true, true, {log}, nullptr},
      {"input a shortcut key's code like a handle", log, handle_like_hotkey, true, true, {log}, nullptr},
      {"input a shortcut key's code naming nothing", log, hotkey, false, false, {log}, nullptr},
      {"log missing", INVALID_HANDLE_VALUE, input, true, false, {}, nullptr},
      {"log null", nullptr, input, true, false, {}, nullptr},
  };
  for (const Case& c : cases) {
    HANDLE handles[kInheritedHandlesCapacity] = {};
    const size_t count =
        choose_inherited_handles(c.log, c.input, c.input_inheritable, c.input_is_hotkey, handles);
    EXPECT_EQ(std::vector<HANDLE>(handles, handles + count), c.chosen) << c.name;
    EXPECT_EQ(inherited_standard_input(c.log, c.input, handles, count), c.passed_input) << c.name;
  }
}

// The flag is read from the handle itself: real events, one made
// inheritable and one not, and the two values that are no handle.
TEST(InheritedHandles, InheritableIsTheHandlesOwnFlag) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE inheritable = CreateEventW(&inherit, TRUE, FALSE, nullptr);
  HANDLE private_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(inheritable, nullptr);
  ASSERT_NE(private_event, nullptr);
  EXPECT_TRUE(handle_is_inheritable(inheritable));
  EXPECT_FALSE(handle_is_inheritable(private_event));
  EXPECT_FALSE(handle_is_inheritable(nullptr));
  EXPECT_FALSE(handle_is_inheritable(INVALID_HANDLE_VALUE));
  CloseHandle(inheritable);
  CloseHandle(private_event);
}

}  // namespace
