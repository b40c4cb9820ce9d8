#pragma once
// The test program's exit status: RUN_ALL_TESTS()'s, except 77 when tests ran and every one was
// skipped, which ctest reports as skipped (SKIP_RETURN_CODE, cmake/testsuites.cmake).
#include <gtest/gtest.h>

inline int runAllTestsStatus()
{
    const int status = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (status == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
        return 77;
    return status;
}
