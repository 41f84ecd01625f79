/*
 * Checks the updater window's placement arithmetic on plain rectangles, so no window, timer or
 * real display takes part. The first tests fit a logo into its canvas and choose a display and a
 * position on it for a window. The last one runs the shrinking animation as a pure function,
 * feeding the frame from one step into the next.
 */
#include "suite/updater/TarveshUpdaterPlacement.h"

#include <gtest/gtest.h>

namespace {
using Frame = TarveshUpdaterPlacement::Frame;

TEST(TarveshUpdaterPlacement, LogoFitsTheCanvasCentred) {
    // The smaller scale wins and the spare space is halved: 200 x 100 scales by 0.42 to 84 x 42,
    // leaving (84 - 42) / 2 = 21 above. An empty logo gives an empty rectangle.
    const std::pair<QSizeF, QRectF> cases[] = {
        {QSizeF(1024, 1024), QRectF(0, 0, 84, 84)},
        {QSizeF(200, 100), QRectF(0, 21, 84, 42)},
        {QSizeF(100, 200), QRectF(21, 0, 42, 84)},
        {QSizeF(0, 0), QRectF()},
    };
    for (const auto& [logo, expected] : cases)
        EXPECT_EQ(TarveshUpdaterPlacement::LogoRect(QSizeF(84, 84), logo), expected) << logo.width();
}

TEST(TarveshUpdaterPlacement, OpensCentredOnTheNearestDisplay) {
    const QRect window(0, 0, 600, 482);
    const QList<QRect> one{QRect(0, 0, 1920, 1040)};
    ASSERT_EQ(TarveshUpdaterPlacement::NearestDisplay(one, window), 0);
    // (1920 - 600) / 2 = 660 and (1040 - 482) / 2 = 279.
    EXPECT_EQ(TarveshUpdaterPlacement::CentredContentOrigin(one[0], window.size()), QPoint(660, 279));

    // Both areas' centres lie 1000 from the window's: the lower index wins.
    const QRect centred(700, 259, 600, 482);
    const QList<QRect> two{QRect(-1000, 0, 2000, 1000), QRect(1000, 0, 2000, 1000)};
    EXPECT_EQ(TarveshUpdaterPlacement::NearestDisplay(two, centred), 0);
    EXPECT_EQ(TarveshUpdaterPlacement::NearestDisplay(two, centred.translated(1, 0)), 1);
    EXPECT_EQ(TarveshUpdaterPlacement::NearestDisplay({}, window), -1);
}

TEST(TarveshUpdaterPlacement, ShrinkingRecentresOnlyAWindowNoDisplayHoldsWhole) {
    const QList<QRect> areas{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1000)};
    EXPECT_EQ(TarveshUpdaterPlacement::DisplayToRecentre(areas, QRect(100, 100, 600, 482)), -1);
    // The right edge falls exactly on the display's, 1320 + 600 = 1920, which still counts as
    // whole.
    EXPECT_EQ(TarveshUpdaterPlacement::DisplayToRecentre(areas, QRect(1320, 0, 600, 1040)), -1);
    const QRect straddling(1700, 100, 600, 482);
    // The window spans 1700 to 2300, so its centre is on the second display. There x is 1920 +
    // (1280 - 600) / 2 = 2260.
    ASSERT_EQ(TarveshUpdaterPlacement::DisplayToRecentre(areas, straddling), 1);
    EXPECT_EQ(TarveshUpdaterPlacement::RecentredOuterOrigin(areas[1], straddling.size()), QPoint(2260, 259));
}

TEST(TarveshUpdaterPlacement, ShrinksInThirteenStepsAndStopsOnTheFourteenth) {
    struct Expected {
        int tick;
        int height, top, pagesHeight, cancelLeft;
    };
    // Rows must be in rising tick order, because one frame runs through them all. A tick takes 25
    // off the height, so 13 ticks give 482 - 325 = 157, below the final size; the fourteenth sets
    // 172 and leaves the other values alone.
    const Expected expected[] = {
        {1, 457, 108, 305, 360},
        {12, 182, 20, 206, 272},
        {13, 157, 12, 197, 264},
        {14, 172, 12, 197, 264},
    };
    Frame frame{482, 116, 314, 368, false};
    int tick = 0;
    for (const Expected& e : expected) {
        while (tick < e.tick) {
            ASSERT_FALSE(frame.Stop) << "stopped early at tick " << tick;
            frame = TarveshUpdaterPlacement::AnimationStep(frame, 20, false);
            ++tick;
        }
        EXPECT_EQ(frame.ContentHeight, e.height) << "tick " << tick;
        EXPECT_EQ(frame.PagesTop, e.top) << "tick " << tick;
        EXPECT_EQ(frame.PagesHeight, e.pagesHeight) << "tick " << tick;
        EXPECT_EQ(frame.CancelLeft, e.cancelLeft) << "tick " << tick;
        EXPECT_EQ(frame.Stop, tick == 14);
    }
    // Cancelling jumps straight to the final height and stops, without moving the pages.
    const Frame canceled = TarveshUpdaterPlacement::AnimationStep(Frame{400, 50, 250, 300, false}, 20, true);
    EXPECT_TRUE(canceled.Stop);
    EXPECT_EQ(canceled.ContentHeight, 172);
    EXPECT_EQ(canceled.PagesTop, 50);
}
} // namespace
