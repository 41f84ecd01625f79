#include "application/HandOverRun.h"
#include "suite/base/TarveshManualClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct Case {
    const char* name;
    // When documents were handed over, in milliseconds from the start.
    std::vector<double> handedAtMs;
    // When the last one shows, and how long it then waits before it starts its page.
    double shownAtMs;
    int waitsMs;
};

// A document waits only as one of a run, and only until the run has been quiet for the gap: the
// first of a run and one on its own start at once, and the wait never runs past the gap.
TEST(HandOverRunTest, OnlyADocumentOfARunWaitsAndOnlyUntilTheRunHasBeenQuietForTheGap) {
    constexpr int Gap = HandOverRun::RunGapMs;
    const Case cases[] = {
        {"nothing handed over", {}, 0, 0},
        {"one on its own", {0}, 0, 0},
        {"the second soon after the first", {0, 60}, 60, Gap},
        {"shown a moment after it came", {0, 60}, 100, Gap - 40},
        {"shown once the gap has passed", {0, 60}, 60 + Gap, 0},
        {"the second a gap after the first", {0, Gap}, Gap, 0},
        {"a run that ended, then one on its own", {0, 50, 100, 100 + 2 * Gap}, 100 + 2 * Gap, 0},
        {"a run of ten", {0, 80, 150, 260, 300, 410, 470, 540, 600, 700}, 700, Gap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = std::make_shared<TarveshManualClock>();
        HandOverRun run(clock);
        double now = 0;
        for (const double at : c.handedAtMs) {
            clock->Advance(at - now);
            now = at;
            run.Noted();
        }
        clock->Advance(c.shownAtMs - now);
        EXPECT_EQ(run.FirstLoadDelayMs(), c.waitsMs);
    }
}
} // namespace
