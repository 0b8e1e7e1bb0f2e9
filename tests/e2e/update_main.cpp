#include <gtest/gtest.h>

// The updater's end-to-end tests run as one program, which CTest counts as
// skipped (exit code 77) only when every test in it was skipped and none
// failed: a pattern on the output would hide a failure beside a skip.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const testing::UnitTest* run = testing::UnitTest::GetInstance();
  if (result == 0 && run->skipped_test_count() > 0 && run->successful_test_count() == 0) return 77;
  return result;
}
