/*
 * Checks that a run plan encoded as text decodes back to the same flags, masks and registered
 * path, and that decoding refuses any other text.
 */
#include <gtest/gtest.h>

#include <string>

#include "plan_text.h"

namespace {

TEST(PlanText, ComesBackAsItWasWritten) {
  RunPlan plan = {};
  plan.install.replace_target = true;
  plan.install.move_from_registered = true;
  // The highest and lowest bits of the 64-bit mask are both set, so neither end can be lost.
  plan.legacy_beside_target = 0x8000000000000001ULL;
  plan.legacy_beside_registered = 0x2;
  // The path holds a space and the same bar that separates the text's fields, so decoding must not
  // split it there.
  wcscpy(plan.registered, L"C:\\Users\\A B\\|Velmarrow");
  wchar_t text[kPlanTextCapacity];
  encode_run_plan(plan, text);
  RunPlan back;
  ASSERT_TRUE(decode_run_plan(text, back)) << text;
  EXPECT_TRUE(back.install.replace_target);
  EXPECT_FALSE(back.install.clear_target);
  EXPECT_TRUE(back.install.move_from_registered);
  EXPECT_FALSE(back.install.clear_registered);
  EXPECT_EQ(back.legacy_beside_target, plan.legacy_beside_target);
  EXPECT_EQ(back.legacy_beside_registered, plan.legacy_beside_registered);
  EXPECT_STREQ(back.registered, plan.registered);
}

TEST(PlanText, AnyOtherTextIsNoPlan) {
  const wchar_t* texts[] = {L"", L"1010", L"1010|", L"2000|0000000000000000|0000000000000000|",
                            L"1000|00000000000000|0000000000000000|", L"1000|0000000000000000|0000000000000000"};
  for (const wchar_t* text : texts) {
    RunPlan plan;
    EXPECT_FALSE(decode_run_plan(text, plan)) << text;
  }
  // Well-formed fields followed by a path of kPathCapacity characters must still be refused.
  const std::wstring too_long = L"1000|0000000000000000|0000000000000000|" + std::wstring(kPathCapacity, L'a');
  RunPlan plan;
  EXPECT_FALSE(decode_run_plan(too_long.c_str(), plan));
}

}  // namespace
