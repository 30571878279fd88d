// Which failures are tried again, and what the retries come to.

#include <gtest/gtest.h>

#include <windows.h>

#include "sharing_retry.h"

namespace {

// An attempt that fails with `error` the first `failures` times it is made.
struct FailingAttempt {
    // With failures = 2, calls 1 and 2 fail and call 3 succeeds. The error code is set just before
    // AttemptOf(false), so that it is the thread's last error at that point.
    Attempt operator()() {
        ++made;
        if (made > failures) return AttemptOf(true);
        SetLastError(error);
        return AttemptOf(false);
    }
    DWORD error;
    int failures;
    int made = 0;
};

TEST(SharingRetry, SharingAndLockViolationsAreTriedAgainUntilTheCallSucceeds) {
    for (const DWORD error : {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}) {
        FailingAttempt attempt{error, 2};
        // The lambda refers to attempt itself, so the calls are counted in the object that is
        // checked afterwards, not in a copy.
        EXPECT_EQ(RetryWhileInUse([&] { return attempt(); }), Attempt::Done) << error;
        EXPECT_EQ(attempt.made, 3) << error;
    }
}

TEST(SharingRetry, AnyOtherFailureStandsAtOnceWithItsCode) {
    for (const DWORD error : {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_DIR_NOT_EMPTY}) {
        // A second call would succeed, so a wrong retry would show both in the outcome and in the
        // count.
        FailingAttempt attempt{error, 1};
        const Attempt outcome = RetryWhileInUse([&] { return attempt(); });
        // Saved before the expectations, whose own work could change the thread's last error.
        const DWORD code = GetLastError();
        EXPECT_EQ(outcome, Attempt::Failed) << error;
        EXPECT_EQ(code, error);
        EXPECT_EQ(attempt.made, 1) << error;
    }
}

TEST(SharingRetry, AFileStillInUseAfterTheRetriesIsReportedAsInUseWithItsCode) {
    // More failures than the retries may use up: the count must end between 3 and 999, which
    // leaves their exact number open.
    FailingAttempt attempt{ERROR_SHARING_VIOLATION, 1000};
    const Attempt outcome = RetryWhileInUse([&] { return attempt(); });
    const DWORD code = GetLastError();
    EXPECT_EQ(outcome, Attempt::InUse);
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_GT(attempt.made, 2);
    EXPECT_LT(attempt.made, 1000);
}

}  // namespace
